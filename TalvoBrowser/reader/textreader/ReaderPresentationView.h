#pragma once
// The reader a window shows over everything for one presentation: the text
// reader for text and EPUB books, the archive reader for ZIP and RAR books
// (its entries open in a text reader). It connects the screen to the
// library: the saved position, the progress saver, bookshelf membership and
// the cover index.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chrome/commands/DesktopReaderCommandCollector.h"
#include "reader/library/ReaderLibraryStore.h"
#include "reader/library/ReaderPresentation.h"
#include "reader/textreader/TextReaderInputs.h"

namespace reader {
class ArchiveReaderView;
class TextReaderView;
} // namespace reader

struct ReaderPresentationInputs {
  ReaderPresentation presentation;
  ReaderLibraryStore* library = nullptr; // none for files from outside the bookshelf
  bool resumesArchiveEntry = false;
  std::function<void()> dismiss;
  std::function<void()> openBookshelf; // none: the reader offers no bookshelf
  std::function<void(bool)> onDesktopOverlayChange;
  DesktopReaderCommandReporter desktopCommandReporter;
  // The window's overview, shown over the reader (none: not offered).
  std::function<std::optional<WindowOverviewConfiguration>()> windowOverview;
  // The window's pages and readers, for the windows badge (none: 1).
  std::function<std::int64_t()> windowCount = {};
  // The window's downloads list, shown inside the reader (none: no downloads button).
  std::function<std::unique_ptr<Gtk::Widget>()> desktopDownloadsContent = {};
};

class ReaderPresentationView : public Gtk::Box {
public:
  explicit ReaderPresentationView(ReaderPresentationInputs inputs);
  ~ReaderPresentationView() override;

  const ReaderPresentation& presentation() const { return inputs.presentation; }
  bool resumesArchiveEntry() const { return inputs.resumesArchiveEntry; }
  // The saved position, the saver and the values handed to the screen.
  std::optional<reader::ReaderReadingProgress> savedProgress() const;
  std::expected<void, std::string> saveProgress(const reader::ReaderReadingProgress& progress);
  bool isInBookshelf() const { return inputs.presentation.bookID.has_value(); }
  std::int64_t coverIndex() const;

  // The shown text reader: the book's own, or the open archive entry's.
  reader::TextReaderView* textReader() { return shownTextReader; }
  reader::ArchiveReaderView* archiveReader() { return archive.get(); }
  // The window went to the background or the application ends.
  void handleEnterBackground();

private:
  std::unique_ptr<reader::TextReaderView> makeTextReader(reader::TextReaderInputs readerInputs);

  ReaderPresentationInputs inputs;
  std::unique_ptr<reader::TextReaderView> text;
  std::unique_ptr<reader::ArchiveReaderView> archive;
  reader::TextReaderView* shownTextReader = nullptr;
  std::optional<std::string> lastArchiveSaveFailure; // the text the entry reader's alert shows
  runtime::LifetimeToken lifetime;
};
