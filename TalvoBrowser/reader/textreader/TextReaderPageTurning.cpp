// Turning pages in the stored mode, the gestures of the page cells (taps,
// swipes, vertical drags) and the operation guide's first-use flag.
#include "reader/textreader/TextReaderPageTurning.h"

#include <algorithm>
#include <cmath>

#include "reader/textreader/pages/ReaderPageGestures.h"

namespace reader {

TextReaderPageTurning::TextReaderPageTurning(Parts parts)
    : loading(parts.loading), pagination(parts.pagination), settings(parts.settings), overlays(parts.overlays) {}

// The delayed settle tasks capture this, so their guard ends before any member goes.
TextReaderPageTurning::~TextReaderPageTurning() { lifetime.end(); }

bool TextReaderPageTurning::canTurnBackward() const {
  return pagination.currentPageIndex() >= 1 || pagination.currentChunkIndex() > 0;
}

bool TextReaderPageTurning::canTurnForward() const {
  if (!loading.document()) return false;
  // The cast matters for an empty page list: the signed last index is -1, where an unsigned one
  // would wrap to a huge number. With five pages, index 4 is the last and only a later chunk
  // allows a turn.
  return pagination.currentPageIndex() < static_cast<std::int64_t>(pagination.currentPages().size()) - 1 ||
         pagination.currentChunkIndex() < loading.chunkCount() - 1;
}

// True means the turn was accepted, not that it is done: with a curl surface only a command is
// set, and nativeCurlTurnCompleted applies the turn. Until then further turns are refused. The
// negated size tests also reject NaN.
bool TextReaderPageTurning::turnPage(bool forward, bool animated) {
  // The pages are laid out for the viewport pagination last used.
  const auto viewport = pagination.paginationViewport();
  if (!pagination.paginationReady() || !loading.document() || pagination.currentPages().empty() ||
      !(viewport.width > 0) || !(viewport.height > 0) || curlCommand)
    return false;
  auto target = pagination.adjacentPageTarget(forward);
  if (!target) return false;
  lastTurnForward = forward;
  const auto mode = pageTurnMode();
  if (!animated || mode == ReaderPageTurnMode::direct) {
    applyTurn(*target, ReaderPageTransition::none);
  } else if (mode == ReaderPageTurnMode::curl) {
    // The new UUID tells two turns in the same direction apart. The target found above is not
    // kept; completion looks it up again.
    curlCommand = ReaderNativeCurlCommand{foundation::UUID::random(), forward};
    // Without a curl surface nobody would finish the turn: it ends here.
    if (!curlAttached) {
      curlCommand.reset();
      applyTurn(*target, ReaderPageTransition::none);
    } else {
      changed.emit();
    }
  } else {
    applyTurn(*target, pageTransition(mode));
  }
  return true;
}

void TextReaderPageTurning::applyTurn(const ReaderPageTarget& target, ReaderPageTransition transition) {
  // The screen reads the transition while it shows the applied target.
  turnTransition = transition;
  // turnTransition has its value only during this call, so a screen that reads it at another time
  // gets none and does not animate.
  pagination.applyPageTarget(target);
  turnTransition = ReaderPageTransition::none;
}

void TextReaderPageTurning::setCurlSurfaceAttached(bool attached) {
  if (curlAttached == attached) return;
  curlAttached = attached;
  // A surface that goes cannot finish its turn any more.
  if (!attached && curlCommand) nativeCurlTurnCompleted(curlCommand->forward);
}

// Needs no pending command, and finds its target from the current position. Without a target,
// changed still tells listeners that the command is gone.
void TextReaderPageTurning::nativeCurlTurnCompleted(bool forward) {
  curlCommand.reset();
  lastTurnForward = forward;
  if (auto target = pagination.adjacentPageTarget(forward)) {
    applyTurn(*target, ReaderPageTransition::none);
  } else {
    changed.emit();
  }
}

// Fills a spread from the target page on, then from the next chunk. With two pages per spread and
// index 4 of 5, the second page is the next chunk's first. Just one further chunk is consulted, so
// the result can be short, as at the end of the document.
std::vector<ReaderPageSlice> TextReaderPageTurning::spreadPages(const ReaderPageTarget& target) {
  std::vector<ReaderPageSlice> spread;
  const auto n = std::max<std::int64_t>(pagination.paginationSpreadCount(), 1);
  for (auto i = std::max<std::int64_t>(target.pageIndex, 0);
       i < static_cast<std::int64_t>(target.pages.size()) && static_cast<std::int64_t>(spread.size()) < n; ++i)
    spread.push_back(target.pages[static_cast<std::size_t>(i)]);
  if (static_cast<std::int64_t>(spread.size()) < n && target.chunkIndex + 1 < loading.chunkCount()) {
    const auto following = pagination.pages(target.chunkIndex + 1);
    for (std::size_t i = 0; i < following.size() && static_cast<std::int64_t>(spread.size()) < n; ++i)
      spread.push_back(following[i]);
  }
  return spread;
}

std::vector<ReaderPageSlice> TextReaderPageTurning::previousSpreadPages() {
  if (!loading.document() || !pagination.paginationReady()) return {};
  const auto target = pagination.adjacentPageTarget(false);
  // No neighbour and pages not ready both give an empty spread.
  return target ? spreadPages(*target) : std::vector<ReaderPageSlice>{};
}

std::vector<ReaderPageSlice> TextReaderPageTurning::nextSpreadPages() {
  if (!loading.document() || !pagination.paginationReady()) return {};
  const auto target = pagination.adjacentPageTarget(true);
  return target ? spreadPages(*target) : std::vector<ReaderPageSlice>{};
}

// --- Gestures ------------------------------------------------------------------

void TextReaderPageTurning::setVerticalDrag(double offset, std::chrono::milliseconds easing) {
  // Offset and easing are both stored before the signal, so a listener reads a matching pair.
  verticalOffset = offset;
  verticalEasing = easing;
  verticalDragChanged.emit();
}

void TextReaderPageTurning::pageDragChanged(ReaderSize translation, ReaderPoint) {
  if (!overlays.pageGesturesAllowed() || overlays.isAutoPaging()) return;
  const double dx = translation.width;
  const double dy = translation.height;
  // The curl surface follows horizontal movement itself.
  if (curlActive() && curlAttached && !verticalActive && std::fabs(dy) < std::fabs(dx)) return;
  if (!verticalActive) {
    if (!verticalDragStarts(translation)) return;
    verticalDragSettleTask.cancel();
    verticalActive = true;
  }
  // Dragging down uncovers the previous spread, dragging up the next: dy = -80 asks
  // canTurnForward. The empty easing makes the offset follow the pointer at once.
  const bool can = dy >= 0 ? canTurnBackward() : canTurnForward();
  setVerticalDrag(reader::verticalDragOffset(dy, can), {});
}

void TextReaderPageTurning::pageDragEnded(ReaderSize translation, ReaderSize predicted, ReaderPoint) {
  if (!overlays.pageGesturesAllowed()) return;
  // A drag that moved the stack is settled by its height alone and never read as a swipe.
  if (verticalActive) {
    verticalDragEnded(translation.height, predicted.height);
    return;
  }
  if (curlActive() && curlAttached && std::fabs(translation.height) < std::fabs(translation.width)) return;
  // A swipe turns also while automatic paging runs.
  switch (readerSwipeDirection(translation, predicted, loading.readsRightToLeft())) {
  case ReaderSwipeDirection::forward: turnPage(true, true); break;
  case ReaderSwipeDirection::backward: turnPage(false, true); break;
  case ReaderSwipeDirection::none: break;
  }
}

void TextReaderPageTurning::verticalDragEnded(double dy, double predictedDy) {
  // A drag that ends at exactly 0 counts as backward.
  const bool forward = dy < 0;
  const bool can = forward ? canTurnForward() : canTurnBackward();
  if (!verticalDragCommits(dy, predictedDy, can)) {
    snapBackVerticalDrag();
    return;
  }
  verticalDragSettleTask.cancel();
  // The neighbouring spread slides fully in, then becomes the current one
  // as the offset returns to 0, so the picture does not move.
  const double height = pagination.paginationViewport().height;
  // With a height of 600, a forward drag settles at -600, which in TextReaderPageArea puts the
  // stack at -1200, with the next spread filling the clip.
  setVerticalDrag(forward ? -height : height, ReaderPageGestureRules::commitSettle);
  verticalDragSettleTask = runtime::runAfter(ReaderPageGestureRules::commitSettle, lifetime.guard([this, forward] {
    // Not animated, so the turn has no transition and, in curl mode, sets no command. The offset
    // goes back to 0 even if turnPage refuses, which then shows the old spread again.
    turnPage(forward, false);
    verticalActive = false;
    setVerticalDrag(0, {});
  }));
}

void TextReaderPageTurning::snapBackVerticalDrag() {
  verticalDragSettleTask.cancel();
  setVerticalDrag(0, ReaderPageGestureRules::snapBackSettle);
  // The offset is already 0 here and listeners ease towards it. verticalActive stays true until
  // that time is over, and the second signal reports only its end.
  verticalDragSettleTask = runtime::runAfter(ReaderPageGestureRules::snapBackSettle, lifetime.guard([this] {
    verticalActive = false;
    verticalDragChanged.emit();
  }));
}

void TextReaderPageTurning::pageTapped(std::int64_t slot, std::int64_t spreads, ReaderPoint location,
                                       ReaderSize pageSize, double gap) {
  if (!overlays.pageGesturesAllowed()) return;
  // The curl surface classifies its own taps.
  if (curlActive() && curlAttached) return;
  // The slot, the gap and the reading direction go along because the same point can mean back or
  // forward depending on them.
  switch (pagedTapAction(slot, spreads, location, pageSize, gap, overlays.isAutoPaging(), loading.readsRightToLeft())) {
  case ReaderPageTapAction::backward: turnPage(false, true); break;
  case ReaderPageTapAction::forward: turnPage(true, true); break;
  case ReaderPageTapAction::controls: overlays.setPanel(TalvoReaderPanel::controls); break;
  case ReaderPageTapAction::autoPageSettings: overlays.setPanel(TalvoReaderPanel::autoPageSettings); break;
  }
}

// The gutter turns no pages; it just opens the panel that fits the paging mode.
void TextReaderPageTurning::gutterTapped() {
  if (!overlays.pageGesturesAllowed()) return;
  overlays.setPanel(overlays.isAutoPaging() ? TalvoReaderPanel::autoPageSettings : TalvoReaderPanel::controls);
}

// --- Operation guide ------------------------------------------------------------

void TextReaderPageTurning::showOperationGuideIfNeeded() {
  // An open panel is not replaced. Nothing is stored here, so a later call can still show the
  // guide.
  if (settings.values().operationGuideSeen || overlays.panel()) return;
  overlays.setPanel(TalvoReaderPanel::guide);
}

void TextReaderPageTurning::dismissOperationGuide() {
  // The flag is stored whether or not the guide is open; another open panel stays.
  settings.defaults().setBool(TextReaderSettingKeys::operationGuideSeen, true);
  if (overlays.panel() == TalvoReaderPanel::guide) overlays.setPanel(std::nullopt);
}

void TextReaderPageTurning::leaveOperationGuide() {
  // Without the guide open this does nothing, so leaving some other panel does not mark the guide
  // as seen.
  if (overlays.panel() == TalvoReaderPanel::guide) dismissOperationGuide();
}

} // namespace reader
