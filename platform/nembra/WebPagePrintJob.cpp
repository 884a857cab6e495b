/*
 * Runs one WebKit print operation for the life of the job and turns its signals into calls of a
 * single callback. The constructor sets up and starts the print, so no separate start call exists.
 * A failed print can report twice, first false and then true, so the first answer is the one that
 * tells.
 */
#include "nembra/WebPagePrintJob.h"

namespace nembra {

WebPagePrintJob::WebPagePrintJob(WebKitWebView* view, GtkPageSetup* setup, GtkPrintSettings* settings,
                                 std::function<void(bool)> printEnded)
    : operation(runtime::GObjectRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(view))),
      ended(std::move(printEnded)) {
  webkit_print_operation_set_page_setup(operation.get(), setup);
  webkit_print_operation_set_print_settings(operation.get(), settings);
  g_signal_connect(operation.get(), "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
                     g_warning("Page printing failed: %s", error ? error->message : "unknown");
                     // A copy: the job may go from inside its own answer.
                     const auto ended = static_cast<WebPagePrintJob*>(data)->ended;
                     ended(false);
                   }),
                   this);
  g_signal_connect(operation.get(), "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
                     const auto ended = static_cast<WebPagePrintJob*>(data)->ended;
                     ended(true);
                   }),
                   this);
  // Comes last so that the settings and both handlers are in place before anything can be
  // reported.
  webkit_print_operation_print(operation.get());
}

// The operation may outlive this job, and its handlers hold a bare pointer to it.
WebPagePrintJob::~WebPagePrintJob() { g_signal_handlers_disconnect_by_data(operation.get(), this); }

} // namespace nembra
