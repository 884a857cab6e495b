#pragma once
// The text reader's chrome: builds the chrome's inputs from the reader's
// model on every change (settings as setters into the stored settings, the
// position, the bookmarks of the book, the screen's actions) and shows the
// downloads list inside the reader when the chrome asks for it.
#include <gtkmm.h>

#include <memory>
#include <vector>

#include "reader/chrome/TalvoReaderChrome.h"
#include "reader/textreader/TextReaderModel.h"

namespace reader {

// The chapter counter of the shown page: the chapter it lies in, the page in
// that chapter and the chapter's pages. pageCounts gives the page count of a
// chunk when known; unknown chunks count as the average of the known ones.
ReaderChapterPageInfo
textReaderChapterPageInfo(const ReaderDocument& document, std::int64_t chunkIndex, std::int64_t pageIndex,
                          const std::function<std::optional<std::int64_t>(std::int64_t)>& pageCounts);

class TextReaderChrome : public TalvoReaderChrome {
public:
  explicit TextReaderChrome(TextReaderModel& model, ReaderBatteryProvider& battery = ReaderBatteryProvider::system());
  ~TextReaderChrome() override;

  TalvoReaderChromeInputs makeInputs();
  // The downloads list while it shows inside the reader.
  Gtk::Widget* downloadsContent() const { return downloads.get(); }
  Gtk::Button& downloadsCloseButton() { return downloadsClose; }

private:
  void refresh();
  void reloadBookmarks();
  void removeBookmark(const foundation::UUID& id);
  void refreshDownloads();

  TextReaderModel& model;
  ReaderCatalogTab catalogTab = ReaderCatalogTab::catalog;
  std::vector<ReaderBookmark> bookmarks;
  ReaderChromeLayer downloadsLayer;
  Gtk::Box downloadsSheet{Gtk::Orientation::VERTICAL};
  Gtk::Box downloadsHeader{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Button downloadsClose;
  Gtk::Label downloadsTitle;
  std::unique_ptr<Gtk::Widget> downloads;
  sigc::connection modelChanged;
  sigc::connection overlaysChanged;
  sigc::connection bookmarksChanged;
  sigc::connection languageChanged;
};

} // namespace reader
