// Shows one read-aloud sheet over the panel's colour, for looking at it and
// for screenshots: ReadAloudSheetGallery timer|speed|playlist|voices|guide [zh]
// The voice sheet lists the speech engine's own voices.
#include <gtkmm.h>

#include <iostream>

#include "language/AppLanguage.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistSheet.h"
#include "readaloud/views/sheets/ReaderTTSSpeedSheet.h"
#include "readaloud/views/sheets/ReaderTTSTimerSheet.h"
#include "readaloud/views/sheets/ReaderTTSVoiceSheet.h"
#include "runtime/UserDefaults.h"

int main(int argc, char** argv) {
  // Without an argument the timer sheet is shown. A name that matches none of the branches below
  // ends up at the voice sheet.
  const std::string which = argc > 1 ? argv[1] : "timer";
  // Stored before the application runs, so the language is in place when the sheet is built. The
  // sample texts further down only ask whether a second argument was given.
  if (argc > 2 && std::string(argv[2]) == "zh")
    runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "zh-Hans");
  // NON_UNIQUE lets every launch show its own window instead of handing over to an instance
  // already running.
  auto app = Gtk::Application::create("org.talvobrowser.SheetGallery", Gio::Application::Flags::NON_UNIQUE);
  // These live in main because the activate handler only fills them: the widgets must stay alive
  // after it returns, until run ends.
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<Gtk::Widget> sheet;
  std::unique_ptr<readaloud::ReaderSpeechController> controller;
  app->signal_activate().connect([&] {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 760);
    auto css = Gtk::CssProvider::create();
    css->load_from_data("window.gallery { background-color: rgb(88,98,99); }");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The colour rule above matches only windows with this class.
    window->add_css_class("gallery");
    // Prints what a callback reported, with its value if any.
    const auto say = [](std::string what) {
      // The inner lambda takes any number of values, so one helper fits callbacks with and without
      // an argument: say("timer") called with 30 prints "timer 30", and say("close") prints just
      // "close".
      return [what](auto... values) {
        std::cout << what;
        ((std::cout << ' ' << values), ...);
        std::cout << std::endl;
      };
    };
    if (which == "timer") {
      sheet = std::make_unique<ReaderTTSTimerSheet>(
          ReaderTTSTimerSheetInputs{.selection = 30,
                                    .bottomInset = 0,
                                    .select = say("timer"),
                                    .close = say("close"),
                                    .choices = ReaderTTSTimerSheet::standardChoices()});
    } else if (which == "speed") {
      // Speeds are in hundredths, so 150 stands for one and a half times normal speed.
      sheet = std::make_unique<ReaderTTSSpeedSheet>(
          ReaderTTSSpeedSheetInputs{.speed = 150,
                                    .bottomInset = 0,
                                    .select = say("speed"),
                                    .close = say("close"),
                                    .speeds = ReaderTTSSpeedSheet::standardSpeeds()});
    } else if (which == "playlist") {
      std::vector<reader::ReaderNavigationChapter> chapters;
      // Chapters start four chunks apart, at 0, 4, 8 and so on up to 236. That makes the list
      // longer than the window.
      for (int i = 0; i < 60; ++i)
        chapters.push_back(
            {(argc > 2 ? "第 " + std::to_string(i + 1) + " 章 新闻" : "Chapter " + std::to_string(i + 1)), i * 4});
      // Position 81 is not a chapter start: it falls between 80 and 84, inside the twenty-first
      // chapter, so the sheet has to find the chapter that contains it.
      sheet = std::make_unique<ReaderTTSPlaylistSheet>(ReaderTTSPlaylistSheetInputs{.title = "Book",
                                                                                    .chapters = chapters,
                                                                                    .currentIndex = 81,
                                                                                    .bottomInset = 0,
                                                                                    .select = say("chunk"),
                                                                                    .close = say("close")});
    } else {
      controller = std::make_unique<readaloud::ReaderSpeechController>();
      const std::string language = argc > 2 ? "zh-CN" : "en-US";
      // The voices are read once, here, and refresh only prints, so the list does not change while
      // the sheet is open. The height is worked out from the window's 760, so the two numbers have
      // to change together.
      sheet = std::make_unique<ReaderTTSVoiceSheet>(
          ReaderTTSVoiceSheetInputs{.values = {.voices = controller->voices().voicesFor(language),
                                               .selection = std::nullopt,
                                               .preferredSelections = {},
                                               .currentLanguageIdentifier = language,
                                               .height = readerTTSVoiceSheetHeight(760, 0)},
                                    .refresh = say("refresh"),
                                    .select = say("voice"),
                                    .close = say("close"),
                                    .openURL = say("open")});
      // The cast holds because this branch has just built that very type.
      if (which == "guide") static_cast<ReaderTTSVoiceSheet&>(*sheet).openDownloadGuide();
    }
    window->set_child(*sheet);
    // The application keeps running as long as it has a window. Without this it would end right
    // after activation.
    app->add_window(*window);
    window->present();
  });
  // Passes on only the program's name. GApplication would otherwise try to interpret the sheet
  // name and language as its own arguments.
  return app->run(1, argv);
}
