#pragma once
// The window's EPUB capture: the sheet the page tool opens, the new-book and
// append forms, the progress card, the save dialog and what follows it, and
// the recent books and the ones hidden from that list. A book it made, added
// to or picked from the recent list opens through the window's reader session.
// Capture failures go to the export alert ("epub.errorTitle"), a book that
// does not open to the session's import alert.
#include <gtkmm.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "export/epub/TalvoEPUBImageLoader.h"
#include "export/epub/TalvoEPUBRequests.h"
#include "export/epub/views/TalvoEPUBOperationView.h"
#include "reader/library/ReaderLibraryStore.h"
#include "runtime/FileStorage.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"
#include "runtime/UserDefaults.h"
#include "window/BrowserErrorAlert.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserReaderSession.h"
#include "window/BrowserScreenHost.h"
#include "window/EPUBSaveLocationDialog.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceTabs.h"

struct BrowserEPUBExportInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  ReaderLibraryStore& library;
  runtime::UserDefaults& defaults;
  // Opens the books made here and holds the import alert.
  BrowserReaderSession& readerSession;
  // Asks where a new book goes; empty: the save dialog over the window.
  EPUBSaveLocationDialog::Chooser chooseSaveLocation = {};
  // Empty: the open tab's file row stays disabled (no EPUB file importer yet).
  // Tests trust their own loopback certificate; null: the system's.
  GTlsDatabase* imageTLSDatabase = nullptr;
};

class BrowserEPUBExport : private TalvoEPUBOperationOwner {
public:
  using Failure = std::string; // a text for the user

  explicit BrowserEPUBExport(BrowserEPUBExportInputs inputs);
  ~BrowserEPUBExport();

  // The page tool and the toolbar action: the sheet for the selected page.
  void makeEPUBRequest(const foundation::UUID& tabID, const nembra::WebPageModel& page);

  const std::optional<TalvoEPUBExportRequest>& operationRequest() const { return operation; }
  const std::optional<TalvoEPUBExportRequest>& exportRequest() const { return exporting; }
  const std::optional<TalvoEPUBAppendRequest>& appendRequest() const { return appending; }
  bool isExportingEPUB() const { return running; }
  const std::optional<std::string>& epubExportError() const { return exportError; }
  // Tests answer for the save dialog.
  void setSaveLocationChooser(EPUBSaveLocationDialog::Chooser chooser) {
    inputs.chooseSaveLocation = std::move(chooser);
  }

  std::vector<TalvoEPUBRecentItem> recentItems() const;
  std::set<foundation::UUID> hiddenRecentIDs() const;
  void hideRecentEPUBBook(const foundation::UUID& id);
  void unhideRecentEPUBBook(const foundation::UUID& id);

  // The sheet's choices.
  void chooseEPUBExport();
  void chooseEPUBAppend(const ReaderBook& book);
  void chooseEPUBImport();
  void openRecentEPUBBook(const ReaderBook& book);
  void closeEPUBOperation();
  void closeEPUBExport();
  void closeEPUBAppend();

  // The forms' confirmations.
  void runEPUBExport(const TalvoEPUBExportRequest& request, const std::string& bookName,
                     const std::string& chapterName);
  void runEPUBAppend(const TalvoEPUBAppendRequest& request, const std::string& chapterName);
  // The save dialog's answer: where the book was written, or why not.
  void finishEPUBFileExport(std::expected<std::filesystem::path, Failure> result);

  void clearEPUBExportError();

private:
  // The operation sheet's rows.
  void createNew() override;
  void appendToBook(const ReaderBook& book) override;
  void openPicker() override;
  void openBook(const ReaderBook& book) override;
  void removeRecent(const ReaderBook& book) override;
  void dismissOperation() override;
  void registerPanels();
  void syncPresentation();
  nembra::WebPageModel* pageIfUnmoved(const TalvoEPUBExportRequest& request);
  void endExport(std::optional<std::string> error);
  void askWhereToSave(std::string data, std::string defaultName);
  void writeBook(const std::filesystem::path& target, std::shared_ptr<const std::string> book);
  // What a refused write of the book says: a full disk by its name.
  static std::string writeFailureText(runtime::FileError why);
  // Pictures left out of the book for their size are said once the book is made.
  void tellPicturesLeftOut(std::size_t count);
  void openExportedBook(const std::filesystem::path& file);
  // A chapter added to a book saved elsewhere goes into that file too, while it is still the book as saved.
  void updateSavedCopy(const ReaderBook& before, const ReaderBook& after);
  void setExportError(std::optional<std::string> error);

  BrowserEPUBExportInputs inputs;
  std::optional<TalvoEPUBExportRequest> operation;
  std::optional<TalvoEPUBExportRequest> exporting;
  std::optional<TalvoEPUBAppendRequest> appending;
  bool running = false;
  std::optional<std::string> exportError;
  std::unique_ptr<TalvoEPUBImageLoader> imageLoader;
  BrowserErrorAlert exportAlert{{.titleKey = "epub.errorTitle", .widgetName = "epub.errorAlert"}};
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection booksChanged;
};
