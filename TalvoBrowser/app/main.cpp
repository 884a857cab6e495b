#include "app/scene/TalvoBrowserApp.h"
#include "emulator/EmulatorValidationMode.h"

int main(int argc, char** argv) {
  // No option of the application: it must be gone before GApplication parses argv.
  emulator::EmulatorValidationMode::takeLaunchArgument(argc, argv);
  auto application = TalvoBrowserApp::create();
  return application->run(argc, argv);
}
