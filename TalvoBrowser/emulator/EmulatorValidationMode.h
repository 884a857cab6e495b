#pragma once
// The process flag that turns on the emulator's validation report. The program
// reads the launch argument with its other options (enable); tools that take no
// other options take it out of argv themselves. It holds for the life of the process.
#include <string_view>

namespace emulator {

struct EmulatorValidationMode {
  static constexpr std::string_view launchArgument = "-emulator-validation";

  // Removes every copy of the argument from argv (argc shrinks) and turns the
  // flag on when there was one.
  static void takeLaunchArgument(int& argc, char** argv);
  static void enable();
  static bool isEnabled();
};

} // namespace emulator
