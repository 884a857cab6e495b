#pragma once
// The book open in the window: the presentation the reader cover shows, and
// the window's import alert ("reader.importFailedTitle") that every way a book
// comes in reports to. Import, the bookshelf, the home page, the tab overview,
// the cover and the EPUB export open and close books here; the cover follows
// `presentationChanged`.
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "reader/library/ReaderLibraryStore.h"
#include "window/BrowserErrorAlert.h"
#include "window/BrowserPresentationHost.h"
#include "window/panels/BrowserPanelHost.h"

// The reader is shown for this presentation.
struct ReaderPresentationRequest {
  ReaderPresentation presentation;
  bool resumesArchiveEntry = false;
  std::string id() const { return presentation.id() + ":" + (resumesArchiveEntry ? "true" : "false"); }
  bool operator==(const ReaderPresentationRequest&) const = default;
};

struct BrowserReaderSessionInputs {
  ReaderLibraryStore& library;
  BrowserPanelHost& panels;
  // The alert belongs to this widget's window.
  Gtk::Widget& view;
  BrowserPresentationHost& presentationHost;
  // The window's other error alert is up (the EPUB export's): the window has one alert flag for both.
  std::function<bool()> otherAlertShown;
};

class BrowserReaderSession {
public:
  explicit BrowserReaderSession(BrowserReaderSessionInputs inputs);
  BrowserReaderSession(const BrowserReaderSession&) = delete;
  BrowserReaderSession& operator=(const BrowserReaderSession&) = delete;

  const std::optional<ReaderPresentationRequest>& presentation() const { return reader; }
  // The book of the reader shown now, if any.
  std::optional<foundation::UUID> shownBookID() const { return reader ? reader->presentation.bookID : std::nullopt; }
  // Marks the book's reader window open and shows it over the page (the bookshelf page goes).
  std::expected<void, ReaderLibraryFailure> openBook(const ReaderBook& book, bool resumesArchiveEntry);
  // Opens the book (no archive entry resumed); a failure goes to the import alert.
  void openBookOrAlert(const ReaderBook& book);
  void closeReader();

  const std::optional<std::string>& importError() const { return importError_; }
  void showImportError(std::string message);
  void clearImportError();

  // A reader was presented, replaced or closed.
  sigc::signal<void()> presentationChanged;

private:
  void syncPresentation();

  BrowserReaderSessionInputs inputs;
  std::optional<ReaderPresentationRequest> reader;
  std::optional<std::string> importError_;
  BrowserErrorAlert importAlert{{.titleKey = "reader.importFailedTitle", .widgetName = "reader.importFailedAlert"}};
};
