#pragma once
// The voice sheet: the entry to the voice guide, a search box, then the
// current language's natural and standard voices and all other installed
// voices (or, while the trimmed search text is not empty, the matching
// voices). A tap on a voice calls `select` and leaves the sheet open; Close
// and Escape call `close`. The guide covers the sheet while shown; its
// refresh goes to `refresh`. The search text, focus and guide live as long
// as the sheet; update() brings new voices and marks without touching them.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "readaloud/views/sheets/ReaderTTSPlacedChild.h"
#include "readaloud/views/sheets/ReaderTTSVoiceDownloadGuide.h"
#include "readaloud/views/sheets/ReaderTTSVoiceSearch.h"
#include "runtime/ScopedConnection.h"

struct ReaderTTSVoiceSheetValues {
  std::vector<readaloud::ReaderSpeechVoice> voices;
  std::optional<std::string> selection;
  std::set<std::string> preferredSelections;
  std::string currentLanguageIdentifier;
  // The sheet's whole height: min(0.84 x the panel's height, 620) + the bottom inset.
  int height = 0;

  bool operator==(const ReaderTTSVoiceSheetValues&) const = default;
};

struct ReaderTTSVoiceSheetInputs {
  ReaderTTSVoiceSheetValues values;
  std::function<void()> refresh;
  std::function<void(const std::string&)> select;
  std::function<void()> close;
  // The guide's help link; empty opens it with GIO's default handler.
  std::function<void(const std::string&)> openURL = {};
};

// min(panelHeight x 0.84, 620) + bottomInset.
int readerTTSVoiceSheetHeight(int panelHeight, int bottomInset);

class ReaderTTSVoiceSheet : public Gtk::Overlay {
public:
  static constexpr int maximumWidth = 640;

  explicit ReaderTTSVoiceSheet(ReaderTTSVoiceSheetInputs inputs);
  ~ReaderTTSVoiceSheet() override;

  void update(ReaderTTSVoiceSheetValues values);

  // Takes the keyboard focus from the search field, then calls close.
  void closeSheet();
  void dismissSearchKeyboard();
  void clearSearch();
  void openDownloadGuide();

  ReaderTTSVoiceDownloadGuide* guide() { return downloadGuide.get(); }
  bool isSearchFocused() const { return searchFocused; }
  // What the list shows, top to bottom: section keys ("reader.tts.naturalVoices",
  // "reader.tts.noNaturalVoices", ...) and "voice:<id>" for each row.
  const std::vector<std::string>& shownItems() const { return items; }
  Gtk::Button* voiceRow(const std::string& id);

protected:
  // Presses beside the card go through to what lies beneath (the panel's backdrop).
  bool contains_vfunc(double, double) const override { return false; }

private:
  struct VoiceRow;
  void rebuildList();
  void appendSectionHeader(const std::string& titleKey, std::size_t count);
  void appendNote(const std::string& key, const char* cssClass, bool dismissesKeyboard);
  void appendRows(const std::vector<readaloud::ReaderSpeechVoice>& voices);
  void applyTexts();
  void searchChanged();
  void focusChanged();
  bool searchHasFocus() const;
  void closeGuide();

  ReaderTTSVoiceSheetInputs inputs;
  ReaderTTSVoiceSearchIndex searchIndex;
  std::string indexLanguage;
  bool searchFocused = false;

  Gtk::Box sheet{Gtk::Orientation::VERTICAL, 0};
  Gtk::Box grabber;
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Label title, badge;
  Gtk::ScrolledWindow scroll;
  Gtk::Box list{Gtk::Orientation::VERTICAL, 8};
  Gtk::Button download;
  Gtk::Box downloadLine{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Image downloadIcon, chevron;
  Gtk::Label downloadTitle;
  Gtk::Box searchBox{Gtk::Orientation::HORIZONTAL, 9};
  Gtk::Image magnifier;
  Gtk::Entry entry;
  Gtk::Button clear, keyboardDismiss;
  Gtk::Box sectionBox{Gtk::Orientation::VERTICAL, 8};
  Gtk::Button close;
  ReaderTTSPlacedChild placement;
  std::vector<std::unique_ptr<Gtk::Widget>> sectionWidgets;
  std::map<std::string, std::unique_ptr<VoiceRow>> rows;
  std::vector<std::string> items;
  std::unique_ptr<ReaderTTSVoiceDownloadGuide> downloadGuide;
  runtime::ScopedConnection focusWatch;
  runtime::ScopedConnection languageConnection;
};
