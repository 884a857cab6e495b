#pragma once
// Spins the default GLib main context until a condition holds or the time-out
// passes. Asynchronous work (web pages, HTTP, tasks) finishes on the main loop,
// so tests wait with this instead of sleeping.
#include <chrono>
#include <functional>

namespace testsupport {

// How long a wait lasts unless a test names its own: generous, since a busy
// machine running every suite at once can take many seconds for what takes
// milliseconds alone. A passing wait ends as soon as its condition holds.
inline constexpr std::chrono::milliseconds defaultWait = std::chrono::seconds(60);

// True when the condition held before the time-out.
bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = defaultWait);

// Runs the main loop for the given time (to let events that should NOT happen
// have their chance).
void spinFor(std::chrono::milliseconds duration);

} // namespace testsupport

// Fails the current test when the condition does not hold in time.
#define TALVO_WAIT_UNTIL(condition, ...)                                                         \
  ASSERT_TRUE(::testsupport::spinUntil([&] { return static_cast<bool>(condition); } __VA_OPT__(, ) __VA_ARGS__)) \
      << "timed out waiting for: " #condition
