#pragma once
// The program's command-line options, parsed by GApplication: listed by
// --help, answered in the starting process (--version), or handed to the
// running instance (--new-window, --private-window).
#include <gtkmm.h>

#include <optional>
#include <string>

struct AppLaunchRequest {
  // The action the running instance performs, or the new one once its windows are back.
  std::optional<std::string> action;
};

class AppCommandLine {
public:
  static constexpr const char* versionOption = "version";
  static constexpr const char* emulatorValidationOption = "emulator-validation";
  static constexpr const char* newWindowOption = "new-window";
  static constexpr const char* privateWindowOption = "private-window";
  static constexpr const char* newWindowAction = "new-window";
  static constexpr const char* privateWindowAction = "new-private-window";

  // The emulator's launch argument is spelt with one dash; GOption reads long
  // options with two. Rewrites that spelling in place (argv keeps its length).
  static void acceptSingleDashSpelling(int argc, char** argv);

  static void addOptions(Gio::Application& application);
  // --version and --help need no display: when the arguments ask for either, a
  // plain GApplication with the same options answers them before GTK opens
  // one, and the result is the status the process ends with.
  static std::optional<int> answerWithoutDisplay(int argc, char** argv);
  // The version line "--version" prints.
  static std::string versionLine();

  struct Outcome {
    // Set: the process ends now with this status.
    std::optional<int> exitStatus;
    AppLaunchRequest request;
  };
  // Runs before the application registers; may register it to reach a running instance.
  static Outcome handle(Gio::Application& application, const Glib::RefPtr<Glib::VariantDict>& options);
};
