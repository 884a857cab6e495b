/*
 * Turns a drag's total translation into a capsule offset and decides at release whether the swipe
 * commits. An accepted direction moves the phase from idle to tracking and the release moves it to
 * settling, where drag changes are ignored until settled() is called.
 */
#include "chrome/addresstoolbar/AddressSwipeTracker.h"

#include <algorithm>
#include <cmath>

void AddressSwipeTracker::dragBegan() { started = false; }

std::optional<double> AddressSwipeTracker::dragChanged(double dx, double dy, const Context& context) {
  if (phase_ == Phase::settling) return std::nullopt;
  if (!started && std::hypot(dx, dy) < AddressSwipeRules::minimumDistance) return std::nullopt;
  started = true;
  if (std::abs(dy) >= std::abs(dx)) return std::nullopt;
  suppressesTap_ = true;
  if (!context.canSwipeTabs || context.isAddressFocused) return std::nullopt;
  const bool towardsNext = dx < 0;
  // An unset target differs from both directions, so beginSwipe is asked at the start and again
  // when the drag reverses. After a refusal the earlier target and offset stand.
  if (targetsNext != towardsNext) {
    if (!context.beginSwipe || !context.beginSwipe(towardsNext)) return std::nullopt;
    targetsNext = towardsNext;
    phase_ = Phase::tracking;
  }
  offset_ = std::clamp(dx, -context.width, context.width);
  return offset_;
}

std::optional<AddressSwipeSettling> AddressSwipeTracker::dragEnded(double width) {
  started = false;
  if (!targetsNext || phase_ != Phase::tracking) return std::nullopt;
  AddressSwipeSettling settling;
  // Released at exactly 72 the capsule springs back to 0; at -73 it goes on to -width, towards the
  // next tab.
  settling.committed = std::abs(offset_) > AddressSwipeRules::commitDistance;
  settling.towardsNext = *targetsNext;
  settling.targetOffset = !settling.committed ? 0 : settling.towardsNext ? -width : width;
  settling.duration = settling.committed ? AddressSwipeRules::commitDuration : AddressSwipeRules::springBackDuration;
  offset_ = settling.targetOffset;
  phase_ = Phase::settling;
  return settling;
}

void AddressSwipeTracker::settled() {
  phase_ = Phase::idle;
  offset_ = 0;
  targetsNext.reset();
}
