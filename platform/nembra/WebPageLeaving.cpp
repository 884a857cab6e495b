#include "nembra/WebPageLeaving.h"

#include "nembra/ClosedPageEnding.h"
#include "nembra/LeaveQuestion.h"
#include "runtime/GLibOwnership.h"

#include <memory>
#include <utility>

namespace runtime {
template <>
struct GObjectRefTraits<WebKitScriptDialog> {
  static WebKitScriptDialog* ref(WebKitScriptDialog* dialog) { return webkit_script_dialog_ref(dialog); }
  static void unref(WebKitScriptDialog* dialog) { webkit_script_dialog_unref(dialog); }
};
} // namespace runtime

namespace nembra {

WebPageLeaving::WebPageLeaving(WebKitWebView* view, WebPageEvents& events, std::function<bool()> mayAsk)
    : view(view), events(events), mayAsk(std::move(mayAsk)) {
  handlers.push_back(g_signal_connect(view, "script-dialog", G_CALLBACK(scriptDialog), this));
}

WebPageLeaving::~WebPageLeaving() { end(); }

void WebPageLeaving::end() {
  lifetime.end();
  answerDeadline.cancel();
  if (view)
    for (const auto handler : handlers) g_signal_handler_disconnect(view, handler);
  handlers.clear();
  view = nullptr;
  finish(true);
}

void WebPageLeaving::askToClose(std::function<void(bool mayClose)> done) {
  waiting.push_back(std::move(done));
  if (!view || !mayAsk()) return finish(true);
  if (waiting.size() > 1) return;
  // A page that neither lets go nor asks in time is hung or nearly so: it is
  // closed anyway, as a closed page that does not answer is ended.
  answerDeadline = runtime::runAfter(ClosedPageEnding::answerWait, [this] {
    g_debug("A page did not answer whether it may close: it is closed anyway");
    finish(true);
  });
  personAsked = false;
  webkit_web_view_try_close(view);
  // Answered once the page has run its handler (and the person, if it asked,
  // has answered); an earlier try's answer coming late counts for nothing.
  auto* probe = new std::function<void()>(lifetime.guard([this, attempt = ++attempts] {
    if (attempt == attempts && !personAsked) finish(true);
  }));
  webkit_web_view_evaluate_javascript(view, "0", -1, nullptr, nullptr, nullptr, probeAnswered, probe);
}

void WebPageLeaving::probeAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  runtime::GLibError error;
  const auto value = runtime::GObjectRef<JSCValue>::adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
  const std::unique_ptr<std::function<void()>> answered(static_cast<std::function<void()>*>(data));
  (*answered)();
}

gboolean WebPageLeaving::scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  auto* self = static_cast<WebPageLeaving*>(data);
  // The page answered: the person decides now, for as long as they need.
  self->answerDeadline.cancel();
  // Nobody to ask (a page no window shows): it leaves.
  if (self->events.leaveAsked.empty()) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  }
  if (self->isAskingToClose()) self->personAsked = true;
  auto held = runtime::GObjectRef<WebKitScriptDialog>::retain(dialog);
  const LeaveQuestion question([held = std::move(held), tell = self->lifetime.guard([self](bool leave) {
    if (self->isAskingToClose()) self->finish(leave);
  })](bool leave) mutable {
    webkit_script_dialog_confirm_set_confirmed(held.get(), leave);
    webkit_script_dialog_close(held.get());
    tell(leave);
  });
  self->events.leaveAsked.emit(question);
  return TRUE;
}

void WebPageLeaving::finish(bool mayClose) {
  answerDeadline.cancel();
  for (auto& done : std::exchange(waiting, {}))
    runtime::postToMainLoop([done = std::move(done), mayClose] { done(mayClose); });
}

} // namespace nembra
