/*
 * Shows a scanner panel and acts on the text it reads. The constructor registers the panel's view
 * under BrowserPanel::scanner, and showing or closing it only changes the window's presentation
 * state. A result comes back through the view's callback to handleScanResult, which closes the
 * panel and then loads or copies the text.
 */
#include "window/BrowserScanner.h"

#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "web/scanner/TalvoQRScannerView.h"
#include "window/BrowserAddressEntry.h"

BrowserScanner::BrowserScanner(BrowserScannerInputs inputs_) : inputs(std::move(inputs_)) {
  inputs.host.panels.registry().add<TalvoQRScannerView>(
      BrowserPanel::scanner, {
                                 .make =
                                     [this] {
                                       return std::make_unique<TalvoQRScannerView>(
                                           [this] { closeScanner(); },
                                           [this](const std::string& text) { handleScanResult(text); },
                                           [](const std::string& text) {
                                             // Trims and tests just as handleScanResult does, so
                                             // the view and the handler agree on what counts as an
                                             // address.
                                             return looksLikeWebAddress(ostrel::text::trimmingWhiteSpace(text));
                                           });
                                     },
                             });
}

void BrowserScanner::showScanner() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::scanner); });
}

void BrowserScanner::closeScanner() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::scanner); });
}

void BrowserScanner::handleScanResult(const std::string& scanned) {
  // An own copy is made before closing, so nothing below reads the caller's string once the panel
  // is closed.
  const std::string text(ostrel::text::trimmingWhiteSpace(scanned));
  closeScanner();
  // Only http, https or a bare host with a dot is opened; any other scheme is copied.
  if (looksLikeWebAddress(text)) {
    inputs.host.address.setAddressText(text);
    inputs.host.address.submitAddress();
    return;
  }
  inputs.host.view.get_clipboard()->set_text(text);
  inputs.host.notices.showScanToast(AppLanguage::localized("scan.copied"));
}
