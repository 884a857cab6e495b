#pragma once
// Runs the main loop while a benchmark waits for work that finishes on it.
#include <glib.h>

#include <functional>
#include <optional>

#include "benchsupport/BenchTiming.h"

namespace benchsupport {

// Runs the default main context until `done` holds; true unless the deadline passed first.
inline bool spinUntil(const std::function<bool()>& done, std::optional<Clock::time_point> deadline = std::nullopt) {
  GMainContext* context = g_main_context_default();
  bool held = done();
  while (!held && (!deadline || Clock::now() < *deadline)) {
    g_main_context_iteration(context, TRUE);
    held = done();
  }
  return held;
}

} // namespace benchsupport
