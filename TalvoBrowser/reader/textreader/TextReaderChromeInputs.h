#pragma once
// The text reader's chrome: builds the chrome's inputs from the reader's
// model on every change (settings as setters into the stored settings, the
// position, the model's bookmarks and catalog tab, the model's actions, the
// settings sheets, the read-aloud panel, the chips and the automatic-paging
// progress) and shows the downloads list inside the reader when the chrome
// asks for it.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "reader/chrome/TalvoReaderChrome.h"
#include "reader/textreader/TextReaderModel.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class TextReaderChrome : public TalvoReaderChrome, private ReaderChromeOwner {
public:
  // noticeBand: how far down a notice over the reader reaches, which the read-aloud sheets keep clear of.
  explicit TextReaderChrome(TextReaderModel& model, ReaderBatteryProvider& battery = ReaderBatteryProvider::system(),
                            std::function<int()> noticeBand = {});

  TalvoReaderChromeInputs makeInputs();
  // The downloads list while it shows inside the reader.
  Gtk::Widget* downloadsContentForTesting() const { return downloads.get(); }

private:
  void refresh();
  void refreshDownloads();
  void stopSpeech();
  // The chrome's requests.
  void setPanel(std::optional<TalvoReaderPanel> panel) override;
  void goToChunk(std::int64_t chunk) override;
  void setCatalogTab(ReaderCatalogTab tab) override;
  void setUsesTraditionalChinese(bool on) override;
  void dismiss() override;
  void openBookshelf() override;
  void openDownloads() override;
  void openWindows() override;
  void addBookmark() override;
  void openSearch() override;
  void previousChapter() override;
  void nextChapter() override;
  void turnBackward() override;
  void turnForward() override;
  void startSpeech() override;
  void openBookmark(const ReaderBookmark& bookmark) override;
  void removeBookmark(const foundation::UUID& id) override;
  void resetSettings() override;
  ReaderChromePanelContents makeContents();

  TextReaderModel& model;
  std::function<int()> noticeBand;
  ReaderChromeLayer downloadsLayer;
  Gtk::Box downloadsSheet{Gtk::Orientation::VERTICAL};
  Gtk::Box downloadsHeader{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Button downloadsClose;
  Gtk::Label downloadsTitle;
  std::unique_ptr<Gtk::Widget> downloads;
  runtime::ScopedConnection modelChanged;
  runtime::ScopedConnection overlaysChanged;
  runtime::ScopedConnection bookmarksChanged;
  runtime::ScopedConnection bookmarkStoreChanged;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
