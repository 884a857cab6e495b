/*
 * Takes a book file from a chooser, the system or a finished download, lets the library import it
 * and opens the result through the reader session. Each of these routes bumps the generation and
 * carries its number through the progress card, the completion and the opening, where an outdated
 * number leaves card and reader alone. Choosers start from an idle callback and answer through
 * `handleReaderImportResult`. The remaining methods drive the import sheets and serve the tab
 * overview's list of reader windows.
 */
#include "window/BrowserReaderImport.h"

#include <glib.h>

#include <algorithm>

#include "app/style/WidgetCss.h"
#include "app/style/WindowOf.h"
#include "language/AppLanguage.h"
#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "reader/library/views/ReaderHomeImportMethodSheet.h"
#include "tabs/WindowOverviewModels.h"
#include "window/BrowserAddressEntry.h"
#include "window/OverlayRetirement.h"

namespace fs = std::filesystem;

BrowserReaderImport::BrowserReaderImport(BrowserReaderImportInputs in) : inputs(std::move(in)) { registerPanels(); }

BrowserReaderImport::~BrowserReaderImport() {
  lifetime.end();
  filePicker.close();
  // The card is owned here and the overlay is only its parent, so it is taken out of the overlay
  // before the member destroys it.
  if (progressCard) inputs.layers.remove_overlay(*progressCard);
}

void BrowserReaderImport::registerPanels() {
  inputs.host.panels.registry().add<ReaderHomeImportMethodSheet>(
      BrowserPanel::readerImportSheet,
      {
          .make =
              [this] {
                return std::make_unique<ReaderHomeImportMethodSheet>(ReaderHomeImportMethodActions{
                    .newDownload = {},
                    .localImport = [this] { beginDesktopReaderImport(); },
                    .wifiTransfer = [this] { switchReaderImportToWifiTransfer(); },
                    .dismiss = [this] { closeReaderImportSheet(); },
                });
              },
      });
}

// --- Pickers -------------------------------------------------------------------

void BrowserReaderImport::beginDesktopReaderImport() {
  // Closing comes before the checks below, so the sheet goes even when a running import keeps the
  // chooser from opening.
  closeReaderImportSheet();
  // A second click while a chooser is up or a book comes in starts nothing more.
  if (filePicker.shown() || pendingPicker.isActive() || isImporting()) return;
  // The sheet goes first; the chooser comes up on the next turn of the loop.
  presentPicker(ReaderBookFilePicker::Kind::book);
}

void BrowserReaderImport::beginEPUBImport() {
  // The three tests cover the whole way in turn: the idle callback still waiting, the chooser up,
  // the book being imported. Without the middle one, for example, a click while the first chooser
  // is up would present a second.
  if (filePicker.shown() || pendingPicker.isActive() || isImporting()) return;
  presentPicker(ReaderBookFilePicker::Kind::epub);
}

void BrowserReaderImport::presentPicker(ReaderBookFilePicker::Kind kind) {
  // The handle is kept so that `pendingPicker.isActive()` can report a chooser that is due but not
  // yet up.
  pendingPicker = runtime::runWhenIdle([this, kind] {
    const bool isEPUB = kind == ReaderBookFilePicker::Kind::epub;
    inputs.host.updatePresentation([isEPUB](BrowserPresentationState& state) {
      (isEPUB ? state.isImportingEPUB : state.isImportingDesktopReaderBook) = true;
    });
    filePicker.present(windowOf(inputs.host.view), kind, [this, isEPUB](ReaderBookPick pick) {
      // The flag set above is cleared before the answer is looked at, so a cancelled or failed
      // pick clears it as well.
      inputs.host.updatePresentation([isEPUB](BrowserPresentationState& state) {
        (isEPUB ? state.isImportingEPUB : state.isImportingDesktopReaderBook) = false;
      });
      handleReaderImportResult(pick, isEPUB);
    });
  });
}

void BrowserReaderImport::handleReaderImportResult(const ReaderBookPick& pick, bool isEPUB) {
  if (pick.errorCode == ReaderBookPick::userCancelledCode) return;
  // A chooser failure is logged without an alert; the import alert is for books that could not be
  // imported or opened.
  if (pick.errorCode != 0) {
    g_message("book chooser failed with %d", pick.errorCode);
    return;
  }
  if (pick.files.empty()) return;
  // The bump waits until there is a file, so a cancelled or empty pick cannot outdate an import
  // under way. If the generation was 4, this pick carries 5, and a late completion carrying 4 no
  // longer opens its book.
  const auto pickGeneration = bumpReaderImportGeneration();
  if (isEPUB)
    importPickedEPUB(pick.files.front(), pickGeneration);
  else
    importPickedBook(pick.files.front(), pickGeneration);
}

void BrowserReaderImport::importPickedBook(const fs::path& file, std::int64_t pickGeneration) {
  // The card goes up before the library is asked, so that even an immediate completion finds it
  // there to take down.
  showProgress(pickGeneration);
  inputs.library.importBook(file, std::nullopt,
                            lifetime.guard([this, pickGeneration](ReaderLibraryStore::Result<ReaderBook> book) {
                              if (!book) return importFailed(book.error(), pickGeneration);
                              openImportedBook(*book, pickGeneration, false);
                            }));
}

void BrowserReaderImport::importPickedEPUB(const fs::path& file, std::int64_t pickGeneration) {
  showProgress(pickGeneration);
  inputs.library.importBook(file, std::nullopt,
                            lifetime.guard([this, pickGeneration](ReaderLibraryStore::Result<ReaderBook> book) {
                              if (!book) return importFailed(book.error(), pickGeneration);
                              // The last argument is the only difference from `importPickedBook`:
                              // a book picked here is also unhidden among the recent EPUB books.
                              openImportedBook(*book, pickGeneration, true);
                            }));
}

void BrowserReaderImport::openIncomingFile(const fs::path& file) {
  // No check for a running import here: the incoming file takes a new generation and so displaces
  // it.
  importPickedBook(file, bumpReaderImportGeneration());
}

void BrowserReaderImport::importDownloadFile(const fs::path& file, const std::string& fileName) {
  const auto importGeneration = bumpReaderImportGeneration();
  // Time counts from just before the library sheet is told to close, so the import's own duration
  // uses up part of the hand-over delay.
  const auto closedAt = std::chrono::steady_clock::now();
  inputs.host.run(BrowserScreenCommand::closeLibrary);
  showProgress(importGeneration);
  inputs.library.importBook(
      file, fileName, lifetime.guard([this, importGeneration, closedAt](ReaderLibraryStore::Result<ReaderBook> book) {
        if (!book) return importFailed(book.error(), importGeneration);
        // The sheet has gone for the hand-over time before the reader comes up.
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closedAt);
        // With the delay of 220 ms, an import that took 80 ms waits another 140; one that took 300
        // gives -80, which is raised to 0.
        const auto rest = std::max(std::chrono::milliseconds(0), sheetHandOverDelay - waited);
        // Handles that have already run are dropped first, so the list does not grow with each
        // download. The new one carries its own copy of the book, since the result ends with this
        // completion.
        std::erase_if(handOvers, [](const runtime::SourceHandle& handle) { return !handle.isActive(); });
        handOvers.push_back(runtime::runAfter(
            rest, [this, book = *book, importGeneration] { openImportedBook(book, importGeneration, false); }));
      }));
}

void BrowserReaderImport::importBook(const fs::path& file, ReaderLibraryStore::Completion<ReaderBook> completion) {
  // No generation is bumped and no card is shown, so an upload does not displace a picked book
  // that is still coming in.
  inputs.library.importBook(file, std::nullopt, std::move(completion));
}

void BrowserReaderImport::openImportedBook(const ReaderBook& book, std::int64_t importGeneration, bool unhides) {
  if (importGeneration != generation) return; // a newer import took over; the book stays on the shelf
  // The reader shows its own loading from here to the first page.
  endProgress(importGeneration);
  // Unhiding happens before the opening and so holds even if the reader then fails to open.
  if (unhides) inputs.epubExport.unhideRecentEPUBBook(book.id);
  // `openBook` emits a signal and updates panels, so the generation is compared again before an
  // alert is raised for this import.
  if (auto opened = inputs.session.openBook(book, false); !opened && importGeneration == generation)
    inputs.session.showImportError(opened.error().localizedDescription());
}

void BrowserReaderImport::importFailed(const ReaderLibraryFailure& error, std::int64_t importGeneration) {
  // Every failure is logged, but only the latest import may take down the card and raise the
  // alert.
  g_message("book import failed: %s", error.raw().c_str());
  endProgress(importGeneration);
  if (importGeneration == generation) inputs.session.showImportError(error.localizedDescription());
}

void BrowserReaderImport::showProgress(std::int64_t importGeneration) {
  // A card already up is kept for the newer import. If 6 starts while 5 is running, the end of 5
  // is ignored in `endProgress` and the end of 6 removes the shared card.
  if (importGeneration != generation || progressCard) return;
  auto card = std::make_unique<Gtk::Box>(Gtk::Orientation::HORIZONTAL, progressSpacing);
  card->set_name("reader.importProgress");
  card->add_css_class("osd");
  applyWidgetCss(*card, "box { border-radius: 12px; padding: 14px 20px; }");
  card->set_halign(Gtk::Align::CENTER);
  card->set_valign(Gtk::Align::CENTER);
  // The card takes no pointer input, so clicks go to what lies beneath it.
  card->set_can_target(false);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->start();
  card->append(*spinner);
  card->append(*Gtk::make_managed<Gtk::Label>(AppLanguage::localized("download.importing")));
  progressCard = std::move(card);
  inputs.layers.add_overlay(*progressCard);
}

void BrowserReaderImport::endProgress(std::int64_t importGeneration) {
  if (importGeneration != generation || !progressCard) return;
  // Ownership passes to the retirement. `isImporting()` reads `progressCard`, so the choosers are
  // available again once it is empty.
  retireOverlay(inputs.layers, std::move(progressCard));
}

// --- Import method sheet ---------------------------------------------------------

void BrowserReaderImport::showReaderImportSheet() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::readerImportSheet); });
}

void BrowserReaderImport::closeReaderImportSheet() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::readerImportSheet); });
}

void BrowserReaderImport::switchReaderImportToWifiTransfer() {
  // Both changes go into one update, so there is no update in between with neither sheet showing.
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::readerImportSheet);
    state.show(BrowserPanel::wifiTransfer);
  });
}

void BrowserReaderImport::closeReaderImportPanels() {
  // Read before the updates below, which change what is showing.
  const bool wifi = inputs.host.presentation().isShowing(BrowserPanel::wifiTransfer);
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::readerImportSheet); });
  if (!wifi) return;
  inputs.host.run(BrowserScreenCommand::stopWifiTransfer);
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::wifiTransfer); });
}

// --- Reader windows of the tab overview ----------------------------------------------

std::vector<OverviewReaderBook> BrowserReaderImport::readerWindows() const {
  std::vector<OverviewReaderBook> windows;
  for (const auto& book : inputs.library.booksWithOpenWindows())
    windows.push_back({book.id, book.title, book.addedAt, book.windowOpenedAt, book.windowLastAccessedAt});
  return windows;
}

std::int64_t BrowserReaderImport::readerCoverIndex(const foundation::UUID& id) const {
  return readerBookCoverIndex(id);
}

bool BrowserReaderImport::selectReader(const foundation::UUID& id) {
  const auto& books = inputs.library.books();
  const auto it = std::ranges::find(books, id, &ReaderBook::id);
  // A book that has left the library gives false without an alert. A found one is copied for
  // `openBook`, which marks it in the library and should not depend on an entry of a list that
  // this may change.
  if (it == books.end()) return false;
  // Resumes the archive entry that was open.
  if (auto opened = inputs.session.openBook(ReaderBook(*it), true); !opened) {
    inputs.session.showImportError(opened.error().localizedDescription());
    return false;
  }
  return true;
}

void BrowserReaderImport::closeReader(const foundation::UUID& id) {
  // The library is changed first: if that fails, the error is reported and the reader stays up.
  if (auto closed = inputs.library.markWindowClosed(id); !closed) {
    inputs.session.showImportError(closed.error().localizedDescription());
    return;
  }
  // An empty `shownBookID()` equals no id, so closing another book's window leaves the shown
  // reader alone.
  if (inputs.session.shownBookID() == id) inputs.session.closeReader();
}

bool BrowserReaderImport::closeAllReaderWindows() {
  if (auto closed = inputs.library.markAllWindowsClosed(); !closed) {
    inputs.session.showImportError(closed.error().localizedDescription());
    return false;
  }
  if (inputs.session.shownBookID()) inputs.session.closeReader();
  return true;
}
