#pragma once
// Books coming into the window: the Import Book chooser, the EPUB sheet's
// file row, files handed to the program, finished downloads, the import
// method sheet, and the reader windows the tab overview lists. Every import
// carries a generation: a result arrives only to act when no newer import
// started since, so only the latest pick opens. Books open through the
// window's reader session; failures go to its import alert.
#include <gtkmm.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/library/ReaderLibraryStore.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "window/BrowserEPUBExport.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserReaderSession.h"
#include "window/BrowserScreenHost.h"
#include "window/ReaderBookFilePicker.h"
#include "window/panels/BrowserPanelHost.h"

struct OverviewReaderBook;

struct BrowserReaderImportInputs {
  const BrowserScreenHost& host;
  ReaderLibraryStore& library;
  // Opens the books that came in, closes the one in front, and holds the import alert.
  BrowserReaderSession& session;
  // Where the import's progress card lies, over the page and the reader.
  Gtk::Overlay& layers;
  // A book made from a page again shows among the recent ones.
  BrowserEPUBExport& epubExport;
};

class BrowserReaderImport {
public:
  // After the library sheet closed, a book from its downloads opens this much later.
  static constexpr std::chrono::milliseconds sheetHandOverDelay{220};
  static constexpr int progressSpacing = 12;

  explicit BrowserReaderImport(BrowserReaderImportInputs inputs);
  ~BrowserReaderImport();
  BrowserReaderImport(const BrowserReaderImport&) = delete;
  BrowserReaderImport& operator=(const BrowserReaderImport&) = delete;

  std::int64_t readerImportGeneration() const { return generation; }
  std::int64_t bumpReaderImportGeneration() { return ++generation; }

  // The Import Book command: the chooser for text, EPUB, ZIP and RAR files.
  void beginDesktopReaderImport();
  // The EPUB sheet's file row: the chooser for EPUB files; the book leaves the hidden-recent list.
  void beginEPUBImport();
  // The chooser's answer: 3072 (cancelled) and an empty pick do nothing; only the first file counts.
  void handleReaderImportResult(const ReaderBookPick& pick, bool isEPUB);
  void importPickedBook(const std::filesystem::path& file, std::int64_t pickGeneration);
  void importPickedEPUB(const std::filesystem::path& file, std::int64_t pickGeneration);
  // A file the system handed to the window.
  void openIncomingFile(const std::filesystem::path& file);
  // A finished download of the library sheet: imported under its own name, opened once the sheet has gone.
  void importDownloadFile(const std::filesystem::path& file, const std::string& fileName);
  // The Wi-Fi upload's importer: imports and opens nothing.
  void importBook(const std::filesystem::path& file, ReaderLibraryStore::Completion<ReaderBook> completion);

  // The import method sheet (bookshelf variant).
  void showReaderImportSheet();
  void closeReaderImportSheet();
  void switchReaderImportToWifiTransfer();
  // The sheet and the Wi-Fi transfer sheet; the transfer stops only when it showed.
  void closeReaderImportPanels();

  // The tab overview's reader windows.
  std::vector<OverviewReaderBook> readerWindows() const;
  std::int64_t readerCoverIndex(const foundation::UUID& id) const;
  // Whether the reader came up (false: the book is gone, or opening failed and was reported).
  bool selectReader(const foundation::UUID& id);
  void closeReader(const foundation::UUID& id);
  // After the browser tabs closed: every reader window.
  bool closeAllReaderWindows();

  ReaderBookFilePicker& picker() { return filePicker; }
  // From the chooser's answer (or a file handed over) until the book opens or fails.
  bool isImporting() const { return progressCard != nullptr; }

private:
  void registerPanels();
  void openImportedBook(const ReaderBook& book, std::int64_t importGeneration, bool unhides);
  void importFailed(const ReaderLibraryFailure& error, std::int64_t importGeneration);
  void presentPicker(ReaderBookFilePicker::Kind kind);
  // The card shows while the import of this generation runs; an older import's end leaves it.
  void showProgress(std::int64_t importGeneration);
  void endProgress(std::int64_t importGeneration);

  BrowserReaderImportInputs inputs;
  std::int64_t generation = 0;
  ReaderBookFilePicker filePicker;
  std::vector<runtime::SourceHandle> handOvers;
  runtime::SourceHandle pendingPicker;
  std::unique_ptr<Gtk::Widget> progressCard;
  runtime::LifetimeToken lifetime;
};
