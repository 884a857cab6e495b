#pragma once
// Runs xdotool against the test's X display and waits for it to finish, so
// that keys, pointer moves and window requests go through the X server as a
// person's would. False (with a test failure for a missing program) when it
// did not run or did not succeed.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/MainLoopWait.h"

namespace testsupport {

inline bool xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Glib::Pid pid = 0;
  try {
    Glib::spawn_async("", argv, Glib::SpawnFlags::SEARCH_PATH | Glib::SpawnFlags::DO_NOT_REAP_CHILD, {}, &pid);
  } catch (const Glib::Error& error) {
    ADD_FAILURE() << "xdotool: " << error.what();
    return false;
  }
  auto status = std::make_shared<std::optional<int>>(); // outlives a wait that timed out
  Glib::signal_child_watch().connect(
      [status](Glib::Pid child, int result) {
        Glib::spawn_close_pid(child);
        *status = result;
      },
      pid);
  return spinUntil([&] { return status->has_value(); }) && g_spawn_check_wait_status(**status, nullptr);
}

} // namespace testsupport
