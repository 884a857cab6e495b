#pragma once
// The library sheet's own Wi-Fi transfer for the downloads: a service of its
// own and the transfer sheet laid over the library sheet while it shows. Any
// file that arrives goes to the window's downloads. Hiding the sheet, the
// library sheet going away and the window going to the background stop it.
#include <gtkmm.h>

#include <memory>

#include "reader/transfer/ReaderWifiImportService.h"
#include "runtime/ScopedConnection.h"

class ReaderWifiTransferView;

struct BrowserDownloadsWifiTransferInputs {
  // Where the sheet goes: over the library sheet.
  Gtk::Overlay& layers;
  // Adds one uploaded file to the downloads; a failure carries the text to show.
  ReaderWifiImportService::UploadHandler importDownload;
};

class BrowserDownloadsWifiTransfer {
public:
  explicit BrowserDownloadsWifiTransfer(BrowserDownloadsWifiTransferInputs inputs);
  ~BrowserDownloadsWifiTransfer();
  BrowserDownloadsWifiTransfer(const BrowserDownloadsWifiTransfer&) = delete;
  BrowserDownloadsWifiTransfer& operator=(const BrowserDownloadsWifiTransfer&) = delete;

  // The add menu's Wi-Fi item.
  void show();
  // The sheet's start: the downloads' transfer, unless one runs.
  void startWifiTransfer();
  // Stops the transfer and hides the sheet; nothing when neither runs.
  void stopWifiTransfer();

  ReaderWifiImportService& service() { return service_; }
  ReaderWifiTransferView* shownSheet() const { return sheet.get(); }

private:
  BrowserDownloadsWifiTransferInputs inputs;
  ReaderWifiImportService service_;
  std::unique_ptr<ReaderWifiTransferView> sheet;
  runtime::ScopedConnection serviceChanged;
};
