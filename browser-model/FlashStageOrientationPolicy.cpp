/*
 * Settles on portrait or landscape for a page by comparing player measurements across successive
 * calls. activatePage sets the page that measurements must match; consider then filters each
 * batch, takes the most visible player, classifies its shape and keeps the result pending until
 * the same choice has lasted long enough. With no active page, consider yields nothing. After a
 * choice is accepted it also yields nothing, until the page changes or resetAutomaticChoice clears
 * the choice.
 */
#include "browser-model/FlashStageOrientationPolicy.h"

#include <cmath>

#include "browser-model/UnicodeText.h"

namespace ostrel {

std::string_view toRaw(FlashStageOrientation orientation) {
  return orientation == FlashStageOrientation::portrait ? "portrait" : "landscape";
}

std::optional<FlashStageOrientation> flashStageOrientationFromRaw(std::string_view raw) {
  if (raw == "portrait") return FlashStageOrientation::portrait;
  if (raw == "landscape") return FlashStageOrientation::landscape;
  return std::nullopt;
}

std::string_view toRaw(FlashStageShape shape) {
  switch (shape) {
  case FlashStageShape::portrait: return "portrait";
  case FlashStageShape::landscape: return "landscape";
  case FlashStageShape::squareOrUnknown: return "squareOrUnknown";
  }
  return "squareOrUnknown";
}

std::optional<FlashStageShape> flashStageShapeFromRaw(std::string_view raw) {
  if (raw == "portrait") return FlashStageShape::portrait;
  if (raw == "landscape") return FlashStageShape::landscape;
  if (raw == "squareOrUnknown") return FlashStageShape::squareOrUnknown;
  return std::nullopt;
}

FlashStageShape FlashStageShapes::classify(double width, double height) {
  // Screening first keeps the division below away from a zero divisor and from infinity over
  // infinity.
  if (!std::isfinite(width) || !(width > 0) || !std::isfinite(height) || !(height > 0)) {
    return FlashStageShape::squareOrUnknown;
  }
  // Dividing by the longer side makes the measure independent of scale: 640 by 480 gives 160/640 =
  // 0.25 and is landscape, while 500 by 490 gives 10/500 = 0.02, within the 0.03 tolerance, and
  // counts as square.
  const double difference = std::abs(width - height) / std::max(width, height);
  if (!(difference > FlashStageOrientationPolicy::squareTolerance)) return FlashStageShape::squareOrUnknown;
  return width > height ? FlashStageShape::landscape : FlashStageShape::portrait;
}

std::optional<FlashStageOrientation> FlashStageShapes::orientation(FlashStageShape shape) {
  switch (shape) {
  case FlashStageShape::portrait: return FlashStageOrientation::portrait;
  case FlashStageShape::landscape: return FlashStageOrientation::landscape;
  case FlashStageShape::squareOrUnknown: return std::nullopt;
  }
  return std::nullopt;
}

bool FlashStagePageIdentity::operator==(const FlashStagePageIdentity& other) const {
  return text::canonicallyEqual(ownerID, other.ownerID) && text::canonicallyEqual(pageID, other.pageID);
}

FlashStageObservation::FlashStageObservation(std::string ownerID, std::string pageID, std::string playerID,
                                             double width, double height, double visibleArea)
    : page(std::move(ownerID), std::move(pageID)),
      playerID(std::move(playerID)),
      width(width),
      height(height),
      visibleArea(visibleArea) {}

bool FlashStageObservation::operator==(const FlashStageObservation& other) const {
  return page == other.page && text::canonicallyEqual(playerID, other.playerID) && width == other.width &&
         height == other.height && visibleArea == other.visibleArea;
}

// Sizes compare exactly, so a width going from 640 to 640.5 makes a new choice and restarts the
// wait in consider. The visible area is no part of a choice, so a change in it alone does not.
bool FlashStageOrientationChoice::operator==(const FlashStageOrientationChoice& other) const {
  return page == other.page && text::canonicallyEqual(playerID, other.playerID) && width == other.width &&
         height == other.height && orientation == other.orientation;
}

namespace {
bool validIdentifier(std::string_view id) {
  return !id.empty() && id.size() <= FlashStageOrientationPolicy::maximumIdentifierBytes;
}
bool positiveFinite(double v) { return std::isfinite(v) && v > 0; }
} // namespace

void FlashStageOrientationPolicy::activatePage(std::optional<FlashStagePageIdentity> page) {
  if (page && (!validIdentifier(page->ownerID) || !validIdentifier(page->pageID))) page.reset();
  // Activating the same page again leaves before the resets, so a repeated call neither reopens an
  // accepted choice nor restarts a running wait.
  if (page == activePage_) return;
  activePage_ = std::move(page);
  acceptedChoice_.reset();
  pending_.reset();
}

// Keeps the active page, so consider can settle on a choice for it again after a full new wait.
void FlashStageOrientationPolicy::resetAutomaticChoice() {
  acceptedChoice_.reset();
  pending_.reset();
}

std::optional<FlashStageOrientationChoice> FlashStageOrientationPolicy::consider(
    const std::vector<FlashStageObservation>& observations, double at, bool automaticAllowed) {
  if (!automaticAllowed) {
    pending_.reset();
    return std::nullopt;
  }
  if (!activePage_ || acceptedChoice_) return std::nullopt;
  if (!std::isfinite(at) || at < 0) return std::nullopt;

  // Observations past the first 32 are ignored, however large their visible area.
  const std::size_t count = std::min(observations.size(), maximumObservations);
  const FlashStageObservation* candidate = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& o = observations[i];
    if (!(o.page == *activePage_) || !validIdentifier(o.playerID) || !positiveFinite(o.visibleArea) ||
        !positiveFinite(o.width) || !positiveFinite(o.height)) {
      continue;
    }
    // Equal areas go to the playerID that sorts first, so reordering the same observations does
    // not change the winner and restart the wait.
    if (!candidate || o.visibleArea > candidate->visibleArea ||
        (o.visibleArea == candidate->visibleArea && text::canonicalCompare(o.playerID, candidate->playerID) < 0)) {
      candidate = &o;
    }
  }
  if (!candidate) {
    pending_.reset();
    return std::nullopt;
  }
  const auto orientation = FlashStageShapes::orientation(FlashStageShapes::classify(candidate->width, candidate->height));
  // A square winner breaks the wait; a smaller player with a clear shape is not tried in its
  // place.
  if (!orientation) {
    pending_.reset();
    return std::nullopt;
  }
  FlashStageOrientationChoice choice{candidate->page, candidate->playerID, candidate->width, candidate->height,
                                     *orientation};
  // A first sighting, a changed choice or a clock that went backwards starts the wait at this
  // time. First seen at 2.0, a choice is still waiting at 2.25 and is accepted at 2.5, since 0.5
  // exceeds 0.35.
  if (!pending_ || !(pending_->choice == choice) || at < pending_->firstSeenAt) {
    pending_ = Pending{std::move(choice), at};
    return std::nullopt;
  }
  if (at - pending_->firstSeenAt >= stabilizationInterval) {
    acceptedChoice_ = pending_->choice;
    pending_.reset();
    return acceptedChoice_;
  }
  return std::nullopt;
}

} // namespace ostrel
