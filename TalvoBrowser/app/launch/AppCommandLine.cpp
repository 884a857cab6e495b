#include "app/launch/AppCommandLine.h"

#include <fmt/format.h>

#include <cstdio>
#include <string_view>

#include "app/launch/TalvoVersion.h"
#include "emulator/EmulatorValidationMode.h"

void AppCommandLine::acceptSingleDashSpelling(int argc, char** argv) {
  static std::string doubleDash = fmt::format("--{}", emulatorValidationOption);
  for (int index = 1; index < argc; ++index) {
    if (argv[index] && std::string_view(argv[index]) == emulator::EmulatorValidationMode::launchArgument) {
      argv[index] = doubleDash.data();
    }
  }
}

void AppCommandLine::addOptions(Gio::Application& application) {
  using Type = Gio::Application::OptionType;
  application.set_option_context_parameter_string("[URL…]");
  application.add_main_option_entry(Type::BOOL, versionOption, '\0', "Print the program's version and exit");
  application.add_main_option_entry(Type::BOOL, newWindowOption, '\0', "Open a new window");
  application.add_main_option_entry(Type::BOOL, privateWindowOption, '\0', "Open a new private window");
  application.add_main_option_entry(
      Type::BOOL, emulatorValidationOption, '\0',
      "Write a report of each game session to the caches folder (also spelt -emulator-validation); "
      "never hands the work to a running instance");
}

std::string AppCommandLine::versionLine() { return fmt::format("{} {}", talvo::programName, talvo::versionText); }

AppCommandLine::Outcome AppCommandLine::handle(Gio::Application& application,
                                               const Glib::RefPtr<Glib::VariantDict>& options) {
  if (options->contains(versionOption)) {
    std::printf("%s\n", versionLine().c_str());
    return {.exitStatus = 0, .request = {}};
  }
  if (options->contains(emulatorValidationOption)) {
    emulator::EmulatorValidationMode::enable();
    // A validation run reports on its own sessions, never on a running browser's.
    application.set_flags(application.get_flags() | Gio::Application::Flags::NON_UNIQUE);
  }
  std::optional<std::string> action;
  if (options->contains(privateWindowOption))
    action = privateWindowAction;
  else if (options->contains(newWindowOption))
    action = newWindowAction;
  if (!action) return {};
  try {
    application.register_application();
  } catch (const Glib::Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return {.exitStatus = 1, .request = {}};
  }
  if (application.is_remote()) {
    application.activate_action(*action);
    return {.exitStatus = 0, .request = {}};
  }
  return {.exitStatus = std::nullopt, .request = {.action = action}};
}
