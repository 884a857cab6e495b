#include "nembra/ClosingWebViews.h"

#include "runtime/MainLoop.h"

#include <list>
#include <memory>

namespace nembra {

namespace {

struct Closing {
  runtime::GObjectRef<WebKitWebView> view;
  runtime::SourceHandle deadline;
};

// Never destroyed: views left at exit must not be finalised after the engine went.
std::list<std::unique_ptr<Closing>>& closingViews() {
  static auto* views = new std::list<std::unique_ptr<Closing>>;
  return *views;
}

void forget(Closing* closing) {
  auto& views = closingViews();
  for (auto it = views.begin(); it != views.end(); ++it) {
    if (it->get() != closing) continue;
    g_signal_handlers_disconnect_by_data(closing->view.get(), closing);
    // The list lets go first: the view may call back while it is finalised.
    auto owned = std::move(*it);
    views.erase(it);
    return;
  }
}

void pageClosed(WebKitWebView*, gpointer data) { forget(static_cast<Closing*>(data)); }

// Nobody sees the tab any more: its page may leave without asking.
gboolean answerDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  return TRUE;
}

void endProcess(Closing* closing) {
  g_debug("A closed page did not close: its web process is ended");
  webkit_web_view_terminate_web_process(closing->view.get());
  forget(closing);
}

} // namespace

void ClosingWebViews::close(runtime::GObjectRef<WebKitWebView> view) {
  if (!view) return;
  auto& views = closingViews();
  views.push_back(std::make_unique<Closing>(Closing{std::move(view), {}}));
  Closing* closing = views.back().get();
  WebKitWebView* web = closing->view.get();
  if (!webkit_web_view_get_is_web_process_responsive(web)) return endProcess(closing);
  g_signal_connect(web, "close", G_CALLBACK(pageClosed), closing);
  g_signal_connect(web, "script-dialog", G_CALLBACK(answerDialog), closing);
  closing->deadline = runtime::runAfter(closeWait, [closing] { endProcess(closing); });
  // The page may close at once.
  webkit_web_view_try_close(web);
}

std::size_t ClosingWebViews::pending() { return closingViews().size(); }

} // namespace nembra
