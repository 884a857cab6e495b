/*
 * Joins the Wi-Fi transfer service to its sheet in the window's panel host. The constructor
 * registers how the sheet is built and updated, while showing and hiding only change the
 * presentation state. Service changes are pushed into the shown sheet, and each received file goes
 * to the reader import, whose result is handed back to the service.
 */
#include "window/BrowserReaderWifiTransfer.h"

#include "reader/transfer/ReaderWifiTransferView.h"

BrowserReaderWifiTransfer::BrowserReaderWifiTransfer(BrowserReaderWifiTransferInputs in) : inputs(std::move(in)) {
  inputs.host.panels.registry().add<ReaderWifiTransferView>(
      BrowserPanel::wifiTransfer,
      {
          .make =
              [this] {
                auto view = std::make_unique<ReaderWifiTransferView>(
                    ReaderWifiTransferValues::of(service_), [this] { startWifiTransfer(); },
                    [this] { stopWifiTransfer(); });
                // The raw pointer is needed because ownership leaves with the return; track_obj
                // drops the slot when the view is destroyed.
                view->signal_map().connect(
                    sigc::track_obj([this, shown = view.get()] { background.watch(*shown); }, *view));
                // However the sheet goes (closed, the window hidden or
                // closing), the transfer goes with it; the background
                // watch then hides the sheet as well.
                view->signal_unmap().connect(sigc::track_obj([this] { service_.stop(); }, *view));
                return view;
              },
          .update = [this](ReaderWifiTransferView& view) { view.update(ReaderWifiTransferValues::of(service_)); },
      });
  serviceChanged = service_.changed.connect([this] {
    // Null while the sheet is not shown; a sheet made later starts from the current values.
    if (auto* view = inputs.host.panels.shown<ReaderWifiTransferView>(BrowserPanel::wifiTransfer))
      view->update(ReaderWifiTransferValues::of(service_));
  });
}

BrowserReaderWifiTransfer::~BrowserReaderWifiTransfer() {
  serviceChanged.reset();
  background.stop();
}

void BrowserReaderWifiTransfer::show() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::wifiTransfer); });
}

void BrowserReaderWifiTransfer::startWifiTransfer() {
  // A failure carries the library's message.
  service_.start(ReaderWifiImportTarget::books, [this](const std::filesystem::path& file, auto done) {
    // The answer is given when the import reports back, with a failure passed on as its
    // localization key.
    inputs.readerImport.importBook(file, [done = std::move(done)](auto result) {
      if (result)
        done({});
      else
        done(std::unexpected(std::string(result.error().localizationKey())));
    });
  });
}

void BrowserReaderWifiTransfer::stopWifiTransfer() {
  background.stop();
  service_.stop();
  // Unmapping the sheet calls service_.stop() again, so that call must tolerate repetition.
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::wifiTransfer); });
}
