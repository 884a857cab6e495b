#pragma once
// How to get better speech voices: voices come with the system's speech
// packages, not from this program, so the guide opens a help page about them
// and, when the person comes back, re-reads the installed voices and closes.
// Always drawn light. Done, the refresh button and Escape each call
// `refresh` once, then `dismiss`; the help link does neither.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "readaloud/views/sheets/ReaderTTSPlacedChild.h"
#include "runtime/ScopedConnection.h"

struct ReaderTTSVoiceDownloadGuideInputs {
  std::function<void()> refresh;
  std::function<void()> dismiss;
  // Opens an address in the desktop's default handler; empty uses GIO's.
  std::function<void(const std::string&)> openURL;
};

class ReaderTTSVoiceDownloadGuide : public Gtk::Box {
public:
  // A fixed page about installing more natural voices for the speech engine.
  static constexpr const char* helpAddress = "https://github.com/espeak-ng/espeak-ng/blob/master/docs/mbrola.md";
  static constexpr int maximumColumnWidth = 680;
  static constexpr int padding = 20;

  explicit ReaderTTSVoiceDownloadGuide(ReaderTTSVoiceDownloadGuideInputs inputs);
  ~ReaderTTSVoiceDownloadGuide() override;

  // Done and Escape: refresh, then dismiss.
  void finish();
  Gtk::Button& doneButton() { return done; }

private:
  void applyTexts();

  ReaderTTSVoiceDownloadGuideInputs inputs;
  Gtk::CenterBox bar;
  Gtk::Label barTitle;
  Gtk::Button done;
  Gtk::ScrolledWindow scroll;
  Gtk::Box page{Gtk::Orientation::VERTICAL, 0};
  Gtk::Box column{Gtk::Orientation::VERTICAL, 18};
  Gtk::Button help;
  Gtk::Box helpLine{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Image helpIcon;
  Gtk::Label helpLabel;
  Gtk::Box refreshHolder{Gtk::Orientation::VERTICAL, 10};
  Gtk::Button refreshVoices;
  Gtk::Box refreshLine{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Image refreshIcon;
  Gtk::Label refreshLabel;
  ReaderTTSPlacedChild columnPlacement;
  runtime::ScopedConnection languageConnection;
};
