#pragma once
// The window's Wi-Fi transfer for the bookshelf: its service, the sheet's row
// in the panel registry (a layer of the page area above search settings), and
// the start and stop behind the sheet. The transfer runs only while the sheet
// shows: closing it, the window going to the background and the window
// closing all stop it.
#include <functional>
#include <memory>

#include "reader/transfer/ReaderWifiImportService.h"
#include "reader/transfer/WindowBackgroundWatch.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserReaderImport.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"

struct BrowserReaderWifiTransferInputs {
  const BrowserScreenHost& host;
  // Imports one uploaded file into the bookshelf; a failure carries the library's message.
  BrowserReaderImport& readerImport;
};

class BrowserReaderWifiTransfer {
public:
  // Adds the sheet's row to the host's registry.
  explicit BrowserReaderWifiTransfer(BrowserReaderWifiTransferInputs inputs);
  ~BrowserReaderWifiTransfer();
  BrowserReaderWifiTransfer(const BrowserReaderWifiTransfer&) = delete;
  BrowserReaderWifiTransfer& operator=(const BrowserReaderWifiTransfer&) = delete;

  // The import sheet's Wi-Fi row: shows the sheet, which starts the transfer.
  void show();
  // The sheet's start: the bookshelf's transfer, unless one runs.
  void startWifiTransfer();
  // The sheet's dismiss: stops the transfer and hides the sheet.
  void stopWifiTransfer();

  ReaderWifiImportService& service() { return service_; }

private:
  BrowserReaderWifiTransferInputs inputs;
  ReaderWifiImportService service_;
  WindowBackgroundWatch background{[this] { stopWifiTransfer(); }};
  runtime::ScopedConnection serviceChanged;
};
