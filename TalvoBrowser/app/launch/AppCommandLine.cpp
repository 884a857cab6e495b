/*
 * Declares the command-line options and decides what each one does to the start.
 * acceptSingleDashSpelling edits argv, so it has to run before the options are parsed.
 * answerWithoutDisplay settles version and help requests on a throwaway application, while handle
 * works on the real one and returns an exit status, an action to carry on with, or neither. Both
 * applications can take their options from addOptions, which keeps the help text in step with what
 * is accepted.
 */
#include "app/launch/AppCommandLine.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/launch/TalvoVersion.h"
#include "emulator/EmulatorValidationMode.h"
#include "language/AppLanguage.h"

void AppCommandLine::acceptSingleDashSpelling(int argc, char** argv) {
  // Static because argv goes on pointing into this string after the call returns.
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
  // In the program's own language (its setting, else the system's), like every other text.
  application.add_main_option_entry(Type::BOOL, versionOption, '\0', AppLanguage::localized("commandLine.version"));
  application.add_main_option_entry(Type::BOOL, newWindowOption, '\0', AppLanguage::localized("commandLine.newWindow"));
  application.add_main_option_entry(Type::BOOL, privateWindowOption, '\0',
                                    AppLanguage::localized("commandLine.privateWindow"));
  application.add_main_option_entry(Type::BOOL, emulatorValidationOption, '\0',
                                    AppLanguage::localized("commandLine.emulatorValidation"));
}

std::optional<int> AppCommandLine::answerWithoutDisplay(int argc, char** argv) {
  static constexpr std::string_view informational[] = {"--version", "--help",     "-h",
                                                       "-?",        "--help-all", "--help-gapplication"};
  bool asks = false;
  for (int index = 1; index < argc && argv[index]; ++index) {
    const std::string_view argument(argv[index]);
    if (argument == "--") break; // what follows are addresses
    asks = asks || std::ranges::find(informational, argument) != std::end(informational);
  }
  if (!asks) return std::nullopt;
  Gio::init();
  // With no id and NON_UNIQUE, it neither looks for a running instance nor becomes one.
  auto application = Gio::Application::create({}, Gio::Application::Flags::NON_UNIQUE);
  addOptions(*application);
  // GOption prints the help and ends the process itself; the version is ours.
  application->signal_handle_local_options().connect(
      [](const Glib::RefPtr<Glib::VariantDict>& options) {
        // A status of zero or more ends the run here; GApplication carries on only for a negative
        // one.
        if (!options->contains(versionOption)) return EXIT_FAILURE;
        std::printf("%s\n", versionLine().c_str());
        return EXIT_SUCCESS;
      },
      false);
  return application->run(argc, argv);
}

std::string AppCommandLine::versionLine() { return fmt::format("{} {}", talvo::programName, talvo::versionText); }

AppCommandLine::Outcome AppCommandLine::handle(Gio::Application& application,
                                               const Glib::RefPtr<Glib::VariantDict>& options) {
  if (options->contains(versionOption)) {
    std::printf("%s\n", versionLine().c_str());
    return {.exitStatus = 0, .request = {}};
  }
  // The flag must be set before register_application below, which is where a running instance
  // would be found.
  if (options->contains(emulatorValidationOption)) {
    emulator::EmulatorValidationMode::enable();
    // A validation run reports on its own sessions, never on a running browser's.
    application.set_flags(application.get_flags() | Gio::Application::Flags::NON_UNIQUE);
  }
  std::optional<std::string> action;
  // When both options are given, the private window wins.
  if (options->contains(privateWindowOption))
    action = privateWindowAction;
  else if (options->contains(newWindowOption))
    action = newWindowAction;
  if (!action) return {};
  try {
    // is_remote has an answer only after registration, so this comes first.
    application.register_application();
  } catch (const Glib::Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return {.exitStatus = 1, .request = {}};
  }
  if (application.is_remote()) {
    application.activate_action(*action);
    return {.exitStatus = 0, .request = {}};
  }
  // This process is the main instance: no status, so the start goes on and the action travels in
  // the request.
  return {.exitStatus = std::nullopt, .request = {.action = action}};
}
