/*
 * Turns the engine's asynchronous save into a blocking call: the save starts with a record on the
 * caller's stack, and the default main context runs until the callback has filled that record in
 * and marked it done.
 */
#include "nembra/ContentRuleEngineCheck.h"

#include <webkit/webkit.h>

#include "runtime/GLibOwnership.h"

namespace {

struct Pending {
  bool done = false;
  nembra::ContentRuleEngineResult result;
};

void saved(GObject* store, GAsyncResult* asyncResult, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  runtime::GLibError error;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), asyncResult, error.out());
  // The engine hands over a reference with the filter. Only the verdict matters here, so the
  // reference is released at once.
  if (filter != nullptr) {
    pending->result.outcome = nembra::ContentRuleEngineResult::Outcome::compiled;
    webkit_user_content_filter_unref(filter);
  } else {
    pending->result.error = error ? std::string(error.message()) : "unknown error";
    // The engine drops rules it cannot use (invalid selectors); a list left with
    // none is reported as an empty extension, which means no rules, not a fault.
    pending->result.outcome = pending->result.error.starts_with("Empty extension")
                                  ? nembra::ContentRuleEngineResult::Outcome::noRules
                                  : nembra::ContentRuleEngineResult::Outcome::failed;
  }
  pending->done = true;
}

} // namespace

namespace nembra {

ContentRuleEngineResult compileInEngineStore(const std::filesystem::path& storeFolder, std::string_view ruleListJson) {
  const auto store = runtime::GObjectRef<WebKitUserContentFilterStore>::adopt(
      webkit_user_content_filter_store_new(storeFolder.c_str()));
  const auto bytes = runtime::GObjectRef<GBytes>::adopt(g_bytes_new(ruleListJson.data(), ruleListJson.size()));
  Pending pending;
  // `saved` writes into `pending` on this stack frame, so the function must not return before
  // `done` is set. The loop below blocks between events instead of polling, and other sources of
  // the default context may run meanwhile.
  webkit_user_content_filter_store_save(store.get(), "check", bytes.get(), nullptr, saved, &pending);
  while (!pending.done) g_main_context_iteration(nullptr, TRUE);
  return pending.result;
}

} // namespace nembra
