/*
 * Turns one presentation into the reader widget that shows it and wires that widget's callbacks to
 * the library. The constructor takes one of two paths: an archive gets an archive reader plus a
 * factory for the text readers of its entries, and any other kind gets a text reader directly.
 * Positions flow back through saveProgress on both paths; for an archive entry they pass through
 * the archive reader first. shownTextReader points at whichever text reader is open without owning
 * it. The destructor takes the readers down before it ends the lifetime token.
 */
#include "reader/textreader/ReaderPresentationView.h"

#include <algorithm>

#include "reader/archive/ArchiveReaderView.h"
#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "reader/textreader/TextReaderView.h"

using reader::ReaderReadingProgress;

ReaderPresentationView::ReaderPresentationView(ReaderPresentationInputs in) : inputs(std::move(in)) {
  set_name("reader.presentation");
  set_hexpand(true);
  set_vexpand(true);
  const auto& presentation = inputs.presentation;
  // Stays empty when the window offers no bookshelf, and the text readers are then handed an empty
  // callback.
  std::function<void()> openBookshelf;
  if (inputs.openBookshelf)
    openBookshelf = [this] {
      // Leaving for the bookshelf closes the reader first.
      auto open = inputs.openBookshelf;
      // The callback was copied to a local first, so nothing is read from this view once dismiss
      // has run.
      if (inputs.dismiss) inputs.dismiss();
      open();
    };

  if (presentation.kind == ReaderPresentation::Kind::archive) {
    reader::ArchiveReaderInputs archiveInputs;
    archiveInputs.url = presentation.url;
    archiveInputs.title = presentation.title;
    // An archive presentation that carries no format is opened as ZIP.
    archiveInputs.format = presentation.archiveFormat.value_or(ReaderArchiveFormat::zip);
    archiveInputs.initialProgress = savedProgress();
    archiveInputs.resumesInitialEntry = inputs.resumesArchiveEntry;
    archiveInputs.onProgressChange = lifetime.guard([this](const ReaderReadingProgress& progress) {
      auto saved = saveProgress(progress);
      // The archive reader only takes a bool, so the reason for a failure is kept here for the
      // entry reader's saver to pick up. A successful save clears the reason left by an earlier
      // one.
      lastArchiveSaveFailure = saved ? std::nullopt : std::optional<std::string>(saved.error());
      return saved.has_value();
    });
    archiveInputs.desktopCommandsEnabled = true;
    archiveInputs.desktopCommandReporter = inputs.desktopCommandReporter;
    archiveInputs.dismiss = inputs.dismiss;
    // Runs each time an entry is to be opened, so membership and the cover index are worked out
    // anew for every entry reader.
    archiveInputs.makeEntryReader = [this, openBookshelf](reader::ArchiveEntryReaderRequest request) {
      reader::TextReaderInputs readerInputs;
      readerInputs.source = reader::TextReaderSource::archive(request.url, request.format, request.entry);
      readerInputs.initialProgress = request.initialProgress;
      readerInputs.archiveEntryPath = request.archiveEntryPath;
      readerInputs.sourceIdentifier = request.sourceIdentifier;
      // The archive reader keeps the last position and passes it to the library.
      readerInputs.onProgressChange = [save = request.onProgressChange,
                                       this](const ReaderReadingProgress& progress) -> std::expected<void, std::string> {
        // A missing saver counts as success. On false the text comes from lastArchiveSaveFailure,
        // or is empty when the archive reader refused without a failed library save.
        if (!save || save(progress)) return {};
        return std::unexpected(lastArchiveSaveFailure.value_or(std::string()));
      };
      readerInputs.isInBookshelf = isInBookshelf();
      readerInputs.coverIndex = coverIndex();
      readerInputs.openBookshelf = openBookshelf;
      readerInputs.desktopCommandsEnabled = request.desktopCommandsEnabled;
      readerInputs.desktopCommandReporter = inputs.desktopCommandReporter;
      readerInputs.dismiss = request.dismiss;
      readerInputs.windowOverview = inputs.windowOverview;
      readerInputs.windowCount = inputs.windowCount;
      readerInputs.desktopDownloadsContent = inputs.desktopDownloadsContent;
      auto reader = makeTextReader(std::move(readerInputs));
      // Only a plain pointer is kept, because ownership goes to the caller with the return below.
      shownTextReader = reader.get();
      // The entry reader goes when the archive reader closes the entry.
      reader->signal_destroy().connect([this, shown = reader.get()] {
        // The comparison matters when the next entry's reader is made before the old one is
        // destroyed: the late signal must not clear the pointer to the new reader.
        if (shownTextReader == shown) shownTextReader = nullptr;
      });
      return std::unique_ptr<Gtk::Widget>(std::move(reader));
    };
    archive = std::make_unique<reader::ArchiveReaderView>(std::move(archiveInputs));
    archive->set_hexpand(true);
    archive->set_vexpand(true);
    append(*archive);
    // An archive has no text reader of its own, so text stays null and shownTextReader is null
    // until an entry opens.
    return;
  }

  reader::TextReaderInputs readerInputs;
  readerInputs.source = presentation.kind == ReaderPresentation::Kind::epub
                            ? reader::TextReaderSource::epub(presentation.url, presentation.title)
                            : reader::TextReaderSource::file(presentation.url, presentation.title);
  readerInputs.initialProgress = savedProgress();
  readerInputs.onProgressChange =
      lifetime.guard([this](const ReaderReadingProgress& progress) { return saveProgress(progress); });
  readerInputs.isInBookshelf = isInBookshelf();
  readerInputs.coverIndex = coverIndex();
  // A cover image file is looked up only for an EPUB that has a book ID and a library, since the
  // path is built from both. Other books are left with the cover index.
  if (presentation.kind == ReaderPresentation::Kind::epub && presentation.bookID && inputs.library)
    readerInputs.coverImageFile =
        ReaderLibraryFiles::coverImageURL(*presentation.bookID, inputs.library->storageDirectory());
  readerInputs.openBookshelf = openBookshelf;
  readerInputs.desktopCommandsEnabled = true;
  readerInputs.onDesktopOverlayChange = inputs.onDesktopOverlayChange;
  readerInputs.desktopCommandReporter = inputs.desktopCommandReporter;
  readerInputs.dismiss = inputs.dismiss;
  readerInputs.windowOverview = inputs.windowOverview;
  readerInputs.windowCount = inputs.windowCount;
  readerInputs.desktopDownloadsContent = inputs.desktopDownloadsContent;
  text = makeTextReader(std::move(readerInputs));
  shownTextReader = text.get();
  append(*text);
}

// The order matters. Each reader is taken out of the box before it is freed, and the token ends
// last because the savers given to the readers are guarded by it and may still be called while
// they close.
ReaderPresentationView::~ReaderPresentationView() {
  // The readers save as they go, while the library is still there.
  if (text) remove(*text);
  text.reset();
  if (archive) remove(*archive);
  archive.reset();
  lifetime.end();
}

std::unique_ptr<reader::TextReaderView> ReaderPresentationView::makeTextReader(reader::TextReaderInputs readerInputs) {
  auto reader = std::make_unique<reader::TextReaderView>(std::move(readerInputs));
  reader->set_hexpand(true);
  reader->set_vexpand(true);
  return reader;
}

std::optional<ReaderReadingProgress> ReaderPresentationView::savedProgress() const {
  // No position is given for a book from outside the bookshelf, so the reader gets none to start
  // from.
  if (!inputs.presentation.bookID || !inputs.library) return std::nullopt;
  return inputs.library->readingProgress(*inputs.presentation.bookID);
}

std::expected<void, std::string> ReaderPresentationView::saveProgress(const ReaderReadingProgress& progress) {
  // Files from outside the bookshelf keep no position, and that is no failure.
  if (!inputs.presentation.bookID || !inputs.library) return {};
  auto saved = inputs.library->updateReadingProgress(progress, *inputs.presentation.bookID);
  // The library's error is reduced to its localized text, which is the form the readers' savers
  // return.
  if (!saved) return std::unexpected(saved.error().localizedDescription());
  return {};
}

std::int64_t ReaderPresentationView::coverIndex() const {
  // Without a book ID or a library the index falls back to 0; otherwise it is derived from the ID
  // alone.
  if (!inputs.presentation.bookID || !inputs.library) return 0;
  return readerBookCoverIndex(*inputs.presentation.bookID);
}

void ReaderPresentationView::handleEnterBackground() {
  // Nothing is done while an archive is shown with no entry open.
  if (shownTextReader) shownTextReader->handleEnterBackground();
}
