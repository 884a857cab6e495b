#pragma once
// Prints a page's view at once, asking nobody: the page setup and print
// settings say the paper and where it goes (a file printer writes the file the
// settings name).
#include "runtime/GLibOwnership.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>

namespace nembra {

class WebPagePrintJob {
public:
  // ended runs with false when the engine failed to print and with true when it
  // finished, which it also says after a failure; never once the job is gone.
  WebPagePrintJob(WebKitWebView* view, GtkPageSetup* setup, GtkPrintSettings* settings,
                  std::function<void(bool printed)> ended);
  ~WebPagePrintJob();
  WebPagePrintJob(const WebPagePrintJob&) = delete;
  WebPagePrintJob& operator=(const WebPagePrintJob&) = delete;

private:
  runtime::GObjectRef<WebKitPrintOperation> operation;
  std::function<void(bool)> ended;
};

} // namespace nembra
