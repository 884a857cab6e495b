#pragma once
// The window's QR scanner: a scanned web address loads in the selected tab,
// any other text is copied.
#include <functional>
#include <string>

#include "window/BrowserNotices.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"

struct BrowserScannerInputs {
  const BrowserScreenHost& host;
};

class BrowserScanner {
public:
  // Adds the scanner's row to the host's registry.
  explicit BrowserScanner(BrowserScannerInputs inputs);

  void showScanner();
  void closeScanner();
  void handleScanResult(const std::string& text);

private:
  BrowserScannerInputs inputs;
};
