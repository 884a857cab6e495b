#pragma once
// What time it is and a one-shot timer, for views whose gestures depend on
// time (a tap ignored just after a drag, a long press, a hint that goes).
// Tests hand in a clock of their own and fire its timers themselves.
#include <glib.h>

#include <chrono>
#include <functional>

#include "runtime/MainLoop.h"

struct GestureClock {
  // Seconds from any steady origin.
  std::function<double()> now;
  std::function<runtime::SourceHandle(std::chrono::milliseconds, std::function<void()>)> after;

  static GestureClock system() {
    return {[] { return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC; },
            [](std::chrono::milliseconds delay, std::function<void()> callback) {
              return runtime::runAfter(delay, std::move(callback));
            }};
  }
};
