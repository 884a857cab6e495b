#pragma once
// The process flag that turns on the emulator's validation report. The launch
// argument is taken out of argv before the application parses it (it is no
// option of ours) and holds for the life of the process.
#include <string_view>

namespace emulator {

struct EmulatorValidationMode {
  static constexpr std::string_view launchArgument = "-emulator-validation";

  // Removes every copy of the argument from argv (argc shrinks) and turns the
  // flag on when there was one.
  static void takeLaunchArgument(int& argc, char** argv);
  static bool isEnabled();
};

} // namespace emulator
