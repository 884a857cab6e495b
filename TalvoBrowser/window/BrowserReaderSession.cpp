/*
 * Holds the open reader request and the import error, and copies both into the window's
 * presentation state. Opening and closing change the request, emit `presentationChanged` and then
 * sync, so listeners know the new request before the panels are refreshed.
 */
#include "window/BrowserReaderSession.h"

BrowserReaderSession::BrowserReaderSession(BrowserReaderSessionInputs in) : inputs(std::move(in)) {}

void BrowserReaderSession::syncPresentation() {
  const bool open = reader.has_value();
  // The flag serves two alerts, so clearing the import error leaves it set while the other alert
  // is up.
  const bool alert = importError_ || (inputs.otherAlertShown && inputs.otherAlertShown());
  inputs.presentationHost.updatePresentation([&](BrowserPresentationState& state) {
    state.setShowing(BrowserPanel::readerPresentation, open);
    state.hasErrorAlert = alert;
  });
  // A cover made for an earlier book is made again for this one.
  inputs.panels.dropIfStale(BrowserPanel::readerPresentation);
  inputs.presentationHost.refreshPanels();
  inputs.panels.updateShown();
}

std::expected<void, ReaderLibraryFailure> BrowserReaderSession::openBook(const ReaderBook& book,
                                                                         bool resumesArchiveEntry) {
  auto opened = inputs.library.markWindowOpened(book.id);
  // Failing here leaves the bookshelf page and any open reader as they were.
  if (!opened) return std::unexpected(opened.error());
  inputs.presentationHost.updatePresentation(
      [](BrowserPresentationState& state) { state.hide(BrowserPanel::homeBookshelf); });
  auto presentation = inputs.library.presentation(*opened);
  if (!presentation) return std::unexpected(presentation.error());
  reader = ReaderPresentationRequest{std::move(*presentation), resumesArchiveEntry};
  // `dropIfStale` could keep a view that matches the request, so the old one is dropped outright
  // and reopening the same book builds a new view.
  inputs.panels.drop(BrowserPanel::readerPresentation);
  presentationChanged.emit();
  syncPresentation();
  return {};
}

void BrowserReaderSession::openBookOrAlert(const ReaderBook& book) {
  if (auto opened = openBook(book, false); !opened) showImportError(opened.error().localizedDescription());
}

void BrowserReaderSession::closeReader() {
  reader.reset();
  presentationChanged.emit();
  syncPresentation();
}

void BrowserReaderSession::showImportError(std::string message) {
  importError_ = std::move(message);
  syncPresentation();
  // The error is tested again because the sync may have led to its being cleared.
  if (importError_ && !importAlert.isShown())
    importAlert.show(inputs.view, *importError_, [this] { clearImportError(); });
}

void BrowserReaderSession::clearImportError() {
  importError_.reset();
  importAlert.dismiss();
  syncPresentation();
}
