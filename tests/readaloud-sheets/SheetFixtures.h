#pragma once
// Shared by the sheet suites: a window that shows a sheet at a given size,
// Escape as the window's shortcuts deliver it, and a fixed list of voices.
#include <gtkmm.h>

#include <memory>
#include <vector>

#include "aitasks/ControllerSignals.h"
#include "readaloud/voices/ReaderSpeechVoice.h"
#include "support/MainLoopWait.h"

namespace sheettest {

template <typename View>
struct ShownSheet {
  std::unique_ptr<View> view;
  Gtk::Window window;

  explicit ShownSheet(std::unique_ptr<View> made, int width = 800, int height = 900) : view(std::move(made)) {
    window.set_default_size(width, height);
    window.set_child(*view);
    window.present();
    EXPECT_TRUE(testsupport::spinUntil([&] { return view->get_mapped() && view->get_width() == width; }));
  }
  ~ShownSheet() {
    window.unset_child();
    view.reset();
  }
  void escape() { aitasktest::triggerShortcut(*view, GDK_KEY_Escape); }
};

inline readaloud::ReaderSpeechVoice
voice(std::string id, std::string name, std::string language,
      readaloud::ReaderSpeechVoiceQuality quality = readaloud::ReaderSpeechVoiceQuality::defaultQuality,
      bool novelty = false) {
  return {std::move(id), std::move(name), std::move(language), quality, novelty};
}

// Ordered as the controller orders them for English.
inline std::vector<readaloud::ReaderSpeechVoice> fakeVoices() {
  using Q = readaloud::ReaderSpeechVoiceQuality;
  return {
      voice("en-us-premium", "Ava", "en-US", Q::premium),
      voice("en-gb-enhanced", "Daniel", "en-GB", Q::enhanced),
      voice("en-us-novelty", "Bells", "en-US", Q::enhanced, true),
      voice("en-au", "Karen", "en-AU"),
      voice("de", "Anna", "de-DE"),
      voice("fr", "Amélie", "fr-FR"),
      voice("zh-cn", "Tingting", "zh-CN"),
      voice("zh-tw", "Meijia", "zh-TW"),
      voice("ja", "Kyoko", "ja-JP"),
      voice("fw", "Ｗｉｄｅ", "en-US"),
  };
}

} // namespace sheettest
