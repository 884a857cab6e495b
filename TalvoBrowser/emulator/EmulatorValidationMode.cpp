/*
 * Keeps one atomic flag for the process, which starts off and is only ever turned on, by a direct
 * call or by the launch argument.
 */
#include "emulator/EmulatorValidationMode.h"

#include <atomic>

namespace emulator {
namespace {
std::atomic<bool> enabled{false};
}

void EmulatorValidationMode::takeLaunchArgument(int& argc, char** argv) {
  int kept = 0;
  for (int index = 0; index < argc; ++index) {
    if (index > 0 && argv[index] && std::string_view(argv[index]) == launchArgument) {
      enabled = true;
      continue;
    }
    argv[kept++] = argv[index];
  }
  // Keeps the null entry that ends argv after the kept arguments moved down.
  if (kept < argc) argv[kept] = nullptr;
  argc = kept;
}

void EmulatorValidationMode::enable() { enabled = true; }

bool EmulatorValidationMode::isEnabled() { return enabled; }

} // namespace emulator
