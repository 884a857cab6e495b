/*
 * Starts GIO's asynchronous launch and passes its outcome to the completion.
 */
#include "app/compat/OpenURL.h"

#include <gio/gio.h>

#include "runtime/GLibOwnership.h"

void openExternalURL(const std::string& url, std::function<void(bool accepted)> completion) {
  // The C callback carries a single pointer, so the completion moves to the heap; the callback
  // takes it into a unique_ptr, which frees it on return.
  auto* pending = new std::function<void(bool)>(std::move(completion));
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
        runtime::GLibError error;
        const bool accepted = g_app_info_launch_default_for_uri_finish(result, error.out());
        if (*done) (*done)(accepted);
      },
      pending);
}
