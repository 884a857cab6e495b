/*
 * Puts the Wi-Fi transfer sheet over the library and ties it to a transfer service that saves into
 * the downloads. The service's change signal refreshes the sheet while it is up, and the sheet's
 * two callbacks start the service, or stop it and close the sheet.
 */
#include "window/BrowserDownloadsWifiTransfer.h"

#include "reader/transfer/ReaderWifiTransferView.h"
#include "window/OverlayRetirement.h"

BrowserDownloadsWifiTransfer::BrowserDownloadsWifiTransfer(BrowserDownloadsWifiTransferInputs in)
    : inputs(std::move(in)) {
  serviceChanged = service_.changed.connect([this] {
    if (sheet) sheet->update(ReaderWifiTransferValues::of(service_));
  });
}

BrowserDownloadsWifiTransfer::~BrowserDownloadsWifiTransfer() {
  // Dropped first, so a late change from the service cannot update a sheet that is being removed.
  serviceChanged.reset();
  if (sheet) inputs.layers.remove_overlay(*sheet);
}

void BrowserDownloadsWifiTransfer::show() {
  if (sheet) return;
  ReaderWifiTransferValues values = ReaderWifiTransferValues::of(service_);
  // Set by hand because the service has not yet been started for the downloads when the sheet
  // opens.
  values.target = ReaderWifiImportTarget::downloads;
  sheet = std::make_unique<ReaderWifiTransferView>(values, [this] { startWifiTransfer(); },
                                                   [this] { stopWifiTransfer(); });
  inputs.layers.add_overlay(*sheet);
}

void BrowserDownloadsWifiTransfer::startWifiTransfer() {
  service_.start(ReaderWifiImportTarget::downloads, inputs.importDownload);
}

void BrowserDownloadsWifiTransfer::stopWifiTransfer() {
  // The service is stopped even when no sheet is up, so callers need not check first.
  service_.stop();
  if (sheet) retireOverlay(inputs.layers, std::move(sheet));
}
