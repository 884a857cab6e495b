/*
 * Compiles a rule list with WebKit's own filter store and reports whether it compiled, held no
 * usable rules or failed. compileInEngineStore starts the asynchronous save and turns the default
 * main context until the saved callback has filled the shared Pending, so the caller sees a
 * blocking call. Other sources of that context can run meanwhile.
 */
#include "contentblocking/engine/ContentRuleEngineCheck.h"

#include <webkit/webkit.h>

namespace {

struct Pending {
  bool done = false;
  ContentRuleEngineResult result;
};

void saved(GObject* store, GAsyncResult* asyncResult, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), asyncResult, &error);
  if (filter != nullptr) {
    pending->result.outcome = ContentRuleEngineResult::Outcome::compiled;
    // The finish call hands over a reference; just the fact that there is a filter matters here.
    webkit_user_content_filter_unref(filter);
  } else {
    pending->result.error = error != nullptr ? error->message : "unknown error";
    // The engine drops rules it cannot use (invalid selectors); a list left with
    // none is reported as an empty extension, which means no rules, not a fault.
    pending->result.outcome = pending->result.error.starts_with("Empty extension")
                                  ? ContentRuleEngineResult::Outcome::noRules
                                  : ContentRuleEngineResult::Outcome::failed;
  }
  g_clear_error(&error);
  pending->done = true;
}

} // namespace

ContentRuleEngineResult compileInEngineStore(const std::filesystem::path& storeFolder, std::string_view ruleListJson) {
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storeFolder.c_str());
  // The bytes are a copy, so the view need not outlive the save.
  GBytes* bytes = g_bytes_new(ruleListJson.data(), ruleListJson.size());
  Pending pending;
  // pending lives on this stack frame: the function must not return before saved has set done.
  webkit_user_content_filter_store_save(store, "check", bytes, nullptr, saved, &pending);
  while (!pending.done) g_main_context_iteration(nullptr, TRUE);
  g_bytes_unref(bytes);
  g_object_unref(store);
  return pending.result;
}
