#pragma once
// The address capsule's tab swipe: a horizontal drag of at least 12 points
// slides the capsule; released beyond 72 points it commits towards the
// neighbour, otherwise it springs back. The caller may refuse a direction.
// Any horizontal drag also keeps the next tap on the address from opening
// the address input until shortly after the drag.
#include <chrono>
#include <functional>
#include <optional>

struct AddressSwipeRules {
  static constexpr double minimumDistance = 12;
  static constexpr double commitDistance = 72; // strictly beyond
  static constexpr auto commitDuration = std::chrono::milliseconds(160);
  static constexpr auto springBackDuration = std::chrono::milliseconds(140);
  static constexpr auto tapReleaseDelay = std::chrono::milliseconds(80);
};

// How a swipe settles once the finger lifts.
struct AddressSwipeSettling {
  bool committed = false;
  bool towardsNext = false;
  double targetOffset = 0;
  std::chrono::milliseconds duration{0};
  bool operator==(const AddressSwipeSettling&) const = default;
};

class AddressSwipeTracker {
public:
  enum class Phase { idle, tracking, settling };

  struct Context {
    double width = 0;           // the area's width: the offset stays within ±width
    bool canSwipeTabs = false;
    bool isAddressFocused = false;
    std::function<bool(bool towardsNext)> beginSwipe; // false refuses the direction
  };

  // The drag began (at its first point).
  void dragBegan();
  // A change of the drag's translation; returns the new offset when it moved.
  std::optional<double> dragChanged(double dx, double dy, const Context& context);
  // The finger lifted: nothing when no swipe was accepted (only the tap
  // release follows), else how the capsule settles.
  std::optional<AddressSwipeSettling> dragEnded(double width);
  // The settling is over: back to idle.
  void settled();
  // The tap release delay is over.
  void releaseTapSuppression() { suppressesTap_ = false; }

  Phase phase() const { return phase_; }
  double offset() const { return offset_; }
  std::optional<bool> targetsNextTab() const { return targetsNext; }
  bool suppressesTap() const { return suppressesTap_; }

private:
  Phase phase_ = Phase::idle;
  double offset_ = 0;
  std::optional<bool> targetsNext;
  bool suppressesTap_ = false;
  bool started = false; // the drag went past the minimum distance
};
