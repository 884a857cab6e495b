#pragma once
// The library sheet's downloads section for one window: the list of the
// window's downloads with its actions wired to the download manager, the add
// menu (new download, local import, Wi-Fi), Clear all with its question, the
// new-download sheet and the import's progress card over the library sheet.
// Downloads it starts wait until the sheet has gone.
#include <gtkmm.h>
#include <webkit/webkit.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloads/list/BrowserDownloadsContent.h"
#include "downloads/list/DownloadsSectionButtons.h"
#include "foundation/URL.h"
#include "library/BrowserCollectionView.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserDownloadsWifiTransfer.h"
#include "window/BrowserScreenHost.h"
#include "workspace/WorkspaceTabs.h"

class BrowserDownloadManager;
class BrowserEmulatorCover;
class BrowserReaderImport;
class BrowserDownloadsContent;

class TalvoNewDownloadOverlay;

struct BrowserDownloadsSectionInputs {
  const BrowserScreenHost& host;
  BrowserDownloadManager& downloads;
  // Where the sheet's own layers go: over the library sheet.
  Gtk::Overlay& layers;
  // The selected tab's page resumes and retries downloads.
  WorkspaceTabs& tabs;
  // Hands a file to the desktop; empty: the desktop's default application.
  std::function<void(const std::filesystem::path&, std::function<void(bool)>)> openWithDesktop = {};
  // Plays a finished game file.
  BrowserEmulatorCover& emulator;
  // Imports a finished book download (rar, txt, zip).
  BrowserReaderImport& readerImport;
};

class BrowserDownloadsSection : private BrowserDownloadsContentOwner, private DownloadsSectionButtonsOwner {
public:
  // The sheet has gone this long before a download it asked for starts.
  static constexpr std::chrono::milliseconds handOverDelay{220};

  explicit BrowserDownloadsSection(BrowserDownloadsSectionInputs inputs);
  ~BrowserDownloadsSection();
  BrowserDownloadsSection(const BrowserDownloadsSection&) = delete;
  BrowserDownloadsSection& operator=(const BrowserDownloadsSection&) = delete;

  // What the library sheet shows in its downloads section.
  BrowserCollectionSectionContent section();
  // The window went to the background or the sheet went away.
  void enteredBackground();

  // The window's handlers behind the list and the add menu.
  void toggleDownloadPause(const foundation::UUID& id);
  // Fetches the record again into its own row, or the address as a new download without a page.
  void retryDownload(const foundation::UUID& id, const foundation::URL& url);
  // Closes the sheet and downloads the address after the hand-over.
  void startDownload(const foundation::URL& url);
  void clearDownloads();
  void openDownloadedFile(const foundation::URL& file);

  // The add menu and its layers.
  void showNewDownload();
  void closeNewDownload();
  void startNewDownload(const foundation::URL& url);
  void beginLocalImport();
  // The picker's answer: only the first file is imported, and none while one runs.
  void handleImportResult(const std::vector<foundation::URL>& files);
  void requestClearDownloads();

  // What shows now (tests).
  BrowserDownloadsContent* shownList() const { return list; }
  DownloadsSectionButtons* shownButtons() const { return buttons; }
  TalvoNewDownloadOverlay* newDownloadOverlay() const { return newDownload.get(); }
  bool isImporting() const { return isCopyingDownload; }
  Gtk::MessageDialog* alertForTesting() const { return alert_.get(); }
  // The sheet's own Wi-Fi transfer into the downloads.
  BrowserDownloadsWifiTransfer& wifiTransfer() { return wifi; }

private:
  // The selected tab's page, none without one.
  WebKitWebView* selectedWebView();
  // The section's buttons.
  void run(DownloadsSectionAction action) override;
  // The list's questions.
  std::optional<foundation::URL> fileURL(const foundation::UUID& id) override;
  void togglePause(const foundation::UUID& id) override;
  void deleteDownload(const foundation::UUID& id) override;
  void retry(const foundation::UUID& id, const foundation::URL& address) override;
  void openFile(const foundation::URL& file) override;
  void openReaderBook(const ostrel::BrowserDownloadRecord& record, const foundation::URL& file) override;
  void openGame(const foundation::URL& file) override;
  void share(const foundation::URL& file) override;
  void downloadsChanged();
  void sheetGone();
  void refreshButtons();
  void showProgressCard(bool shown);
  void showAlert(const std::string& titleKey, const std::string& message, bool clearQuestion);
  void closeAlert();
  Gtk::Window* window() const;

  BrowserDownloadsSectionInputs inputs;
  BrowserDownloadsWifiTransfer wifi;
  BrowserDownloadsContent* list = nullptr;
  DownloadsSectionButtons* buttons = nullptr;
  std::unique_ptr<TalvoNewDownloadOverlay> newDownload;
  std::string newDownloadAddress;
  std::unique_ptr<Gtk::Widget> progressCard;
  bool isCopyingDownload = false;
  std::unique_ptr<Gtk::MessageDialog> alert_;
  Glib::RefPtr<Gtk::FileChooserNative> chooser;
  // Each shown sheet: an import that ends after it has gone reports nothing.
  std::uint64_t sheetGeneration = 0;
  std::vector<runtime::SourceHandle> handOvers;
  runtime::LifetimeToken lifetime;
  runtime::ConnectionSet connections;
};
