#pragma once
// A short spin on a descriptor before sleeping on it, for the browser and a
// game's helper waiting on each other. Waking a process asleep in poll costs
// about 100 µs here, as much as a third of a frame: while frames follow each
// other back to back, each side spins briefly for the other instead. Paced
// play (a frame each display refresh) leaves long gaps, and the window shrinks
// to nothing there, so a paced game burns no time spinning.
#include <poll.h>

#include <chrono>

namespace grivlo {

// How long the next wait may spin, from the gaps between arrivals: the whole
// window after a quick gap, half of it after each slow one, down to nothing.
class SpinBackoff {
public:
  using Microseconds = std::chrono::microseconds;

  // Gaps up to `quickGap` count as back to back.
  constexpr SpinBackoff(Microseconds longest, Microseconds quickGap) : longest(longest), quickGap(quickGap) {}

  constexpr Microseconds window() const { return current; }

  // The gap before the latest arrival: from the moment the waiter was ready
  // for it (an answer sent, a frame delivered) to the moment it came.
  constexpr void arrived(Microseconds gap) {
    if (gap <= quickGap)
      current = longest;
    else
      current = current / 2 < longest / smallestShare ? Microseconds::zero() : current / 2;
  }

private:
  // Windows below this share of the longest are not worth a spin.
  static constexpr int smallestShare = 8;
  Microseconds longest;
  Microseconds quickGap;
  Microseconds current{0};
};

// Lets the other hardware thread of the core run while this one spins.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Polls `descriptor` without sleeping until it is readable (or hangs up) or
// `window` has passed; true when it is.
inline bool spinUntilReadable(int descriptor, SpinBackoff::Microseconds window) {
  if (window <= SpinBackoff::Microseconds::zero()) return false;
  const auto until = std::chrono::steady_clock::now() + window;
  for (;;) {
    pollfd entry{descriptor, POLLIN, 0};
    if (::poll(&entry, 1, 0) > 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    for (int i = 0; i < 16; ++i) spinPause();
  }
}

} // namespace grivlo
