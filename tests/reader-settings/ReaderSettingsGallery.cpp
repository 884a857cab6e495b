// Shows the settings sheets over a real reader, for looking at them and for
// screenshots: ReaderSettingsGallery settings|fontPicker|backgroundPicker|autoPageSettings [zh] [night]
// Every change of a setting is printed. Font downloads come from the address
// in READER_FONT_URL when it is set.
#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "language/AppLanguage.h"
#include "runtime/AppFolders.h"
#include "runtime/UserDefaults.h"
#include "SettingsReaderWindow.h"

// Opens a reader window on a generated sample book with the requested sheet showing, and runs the
// main loop until the application ends. The language, night mode and font addresses go into the
// standard defaults before the window is built, so the reader starts with them. From then on,
// changes to reader settings and to the overlays are printed from signal handlers.
int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "settings";
  bool chinese = false, night = false;
  // Flags count from the second argument on; the first is the sheet's name, even if it reads "zh".
  for (int i = 2; i < argc; ++i) {
    chinese = chinese || std::string(argv[i]) == "zh";
    night = night || std::string(argv[i]) == "night";
  }
  auto& defaults = runtime::UserDefaults::standard();
  if (chinese) defaults.setString(AppLanguage::storedTagKey, "zh-Hans");
  // Night mode is written on each run, so leaving the flag out switches it off.
  defaults.setBool(reader::TextReaderSettingKeys::nightMode, night);
  if (const char* fontURL = std::getenv("READER_FONT_URL"))
    for (auto family : reader::downloadableReaderFontFamilies) defaults.setString(reader::downloadURLKey(family), fontURL);
  defaults.signalChanged().connect([&](const std::string& key) {
    if (reader::TextReaderSettingKeys::isReaderSettingKey(key)) std::cout << "changed " << key << std::endl;
  });

  const auto book = std::filesystem::temp_directory_path() / "reader-settings-gallery.txt";
  std::ofstream(book) << settingstest::sampleBookText(chinese ? "第" : "Gallery");

  // An unknown name leaves this empty, and the reader opens without a sheet.
  std::optional<TalvoReaderPanel> panel;
  if (which == "settings") panel = TalvoReaderPanel::settings;
  if (which == "fontPicker") panel = TalvoReaderPanel::fontPicker;
  if (which == "backgroundPicker") panel = TalvoReaderPanel::backgroundPicker;
  if (which == "autoPageSettings") panel = TalvoReaderPanel::autoPageSettings;

  auto app = Gtk::Application::create("org.talvobrowser.SettingsGallery", Gio::Application::Flags::NON_UNIQUE);
  std::unique_ptr<settingstest::SettingsReaderWindow> shown;
  app->signal_activate().connect([&] {
    shown = std::make_unique<settingstest::SettingsReaderWindow>(book);
    app->add_window(shown->shownWindow());
    if (which == "autoPageSettings") shown->model().overlays().setAutoPaging(true);
    shown->model().overlays().setPanel(panel);
    shown->model().overlaysChanged.connect([&] {
      const auto now = shown->model().overlays().panel();
      std::cout << "panel " << (now ? static_cast<int>(*now) : -1) << " paging "
                << shown->model().overlays().isAutoPaging() << std::endl;
    });
  });
  // Only the program name is passed on, because GApplication would take the remaining arguments
  // for files to open.
  return app->run(1, argv);
}
