#pragma once
// Waits for the runtime's completions on the main loop, for the emulator suites.
#include <gtest/gtest.h>

#include "emulator/EmulatorRuntime.h"
#include "support/MainLoopWait.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace emulator {

template <typename T>
using Result = EmulatorRuntime::Result<T>;

// Starts an operation and spins the main loop until its completion ran, checking
// that it ran on this (the main) thread.
template <typename T, typename Start>
Result<T> await(Start start) {
  // Shared: a completion arriving after the wait gave up must not write into a finished call's frame.
  auto result = std::make_shared<std::optional<Result<T>>>();
  const auto caller = std::this_thread::get_id();
  start([result, caller](Result<T> value) {
    EXPECT_EQ(std::this_thread::get_id(), caller) << "completion off the main loop";
    result->emplace(std::move(value));
  });
  if (!testsupport::spinUntil([&] { return result->has_value(); })) {
    ADD_FAILURE() << "operation never completed";
    return std::unexpected(EmulatorFailure::coreFailed);
  }
  return std::move(**result);
}

inline EmulatorBytes bytes(const std::string& text) { return EmulatorBytes(text.begin(), text.end()); }

inline Result<GrivloInfo> open(EmulatorRuntime& runtime, EmulatorSystem system, const std::string& rom) {
  return await<GrivloInfo>([&](auto done) { runtime.open(system, bytes(rom), done); });
}
inline Result<EmulatorFrame> frame(EmulatorRuntime& runtime, bool uptime = false) {
  return await<EmulatorFrame>([&](auto done) { runtime.runFrame(uptime, done); });
}
inline Result<std::optional<EmulatorBytes>> battery(EmulatorRuntime& runtime) {
  return await<std::optional<EmulatorBytes>>([&](auto done) { runtime.saveBattery(done); });
}

} // namespace emulator
