#pragma once
// Picks portrait or landscape for an embedded player's stage once the most
// visible player of the active page has kept one clearly non-square size for
// 0.35 s. Chooses at most once per page. Time comes in as an argument.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

enum class FlashStageOrientation { portrait, landscape };
std::string_view toRaw(FlashStageOrientation orientation);
std::optional<FlashStageOrientation> flashStageOrientationFromRaw(std::string_view raw);

enum class FlashStageShape { portrait, landscape, squareOrUnknown };
std::string_view toRaw(FlashStageShape shape);
std::optional<FlashStageShape> flashStageShapeFromRaw(std::string_view raw);

struct FlashStageShapes {
  // Sizes within 3 % of the longer side, and sizes that are not finite and
  // positive, are squareOrUnknown.
  static FlashStageShape classify(double width, double height);
  static std::optional<FlashStageOrientation> orientation(FlashStageShape shape);
};

// Strings compare by canonical equivalence, as everywhere in this policy.
struct FlashStagePageIdentity {
  std::string ownerID;
  std::string pageID;

  FlashStagePageIdentity(std::string ownerID, std::string pageID) : ownerID(std::move(ownerID)), pageID(std::move(pageID)) {}

  bool operator==(const FlashStagePageIdentity& other) const;
};

struct FlashStageObservation {
  FlashStagePageIdentity page;
  std::string playerID;
  double width = 0;
  double height = 0;
  double visibleArea = 0;

  FlashStageObservation(std::string ownerID, std::string pageID, std::string playerID, double width, double height,
                        double visibleArea);

  bool operator==(const FlashStageObservation& other) const;
};

struct FlashStageOrientationChoice {
  FlashStagePageIdentity page;
  std::string playerID;
  double width = 0;
  double height = 0;
  FlashStageOrientation orientation = FlashStageOrientation::portrait;

  bool operator==(const FlashStageOrientationChoice& other) const;
};

class FlashStageOrientationPolicy {
public:
  static constexpr std::size_t maximumObservations = 32;
  static constexpr double stabilizationInterval = 0.35;
  static constexpr double squareTolerance = 0.03;
  static constexpr std::size_t maximumIdentifierBytes = 128;

  FlashStageOrientationPolicy() = default;

  const std::optional<FlashStagePageIdentity>& activePage() const { return activePage_; }
  const std::optional<FlashStageOrientationChoice>& acceptedChoice() const { return acceptedChoice_; }

  // A page whose identifiers are empty or longer than 128 bytes counts as none.
  // A different page forgets the accepted and the waiting choice.
  void activatePage(std::optional<FlashStagePageIdentity> page);
  void resetAutomaticChoice();
  // Returns a choice exactly once, when a candidate has been seen unchanged
  // for the stabilisation interval.
  std::optional<FlashStageOrientationChoice> consider(const std::vector<FlashStageObservation>& observations,
                                                      double at, bool automaticAllowed);

  bool operator==(const FlashStageOrientationPolicy&) const = default;

private:
  struct Pending {
    FlashStageOrientationChoice choice;
    double firstSeenAt = 0;
    bool operator==(const Pending&) const = default;
  };

  std::optional<FlashStagePageIdentity> activePage_;
  std::optional<FlashStageOrientationChoice> acceptedChoice_;
  std::optional<Pending> pending_;
};

} // namespace ostrel
