#pragma once
// Runs the main loop while a benchmark waits for work that finishes on it.
#include <glib.h>

#include <functional>
#include <optional>

#include "benchsupport/BenchTiming.h"
#include "runtime/MainLoop.h"

namespace benchsupport {

// Runs the default main context until `done` holds; true unless the deadline passed first.
// A short tick wakes the loop to look again: `done` may turn true on another
// thread, and the deadline may pass, while nothing else would wake it.
inline bool spinUntil(const std::function<bool()>& done, std::optional<Clock::time_point> deadline = std::nullopt) {
  GMainContext* context = g_main_context_default();
  const auto tick = runtime::runEvery(std::chrono::milliseconds(5), [] { return true; });
  bool held = done();
  while (!held && (!deadline || Clock::now() < *deadline)) {
    g_main_context_iteration(context, TRUE);
    held = done();
  }
  return held;
}

} // namespace benchsupport
