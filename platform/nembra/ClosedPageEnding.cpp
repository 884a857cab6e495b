#include "nembra/ClosedPageEnding.h"

#include "runtime/MainLoop.h"

#include <map>
#include <memory>

namespace nembra {

namespace {

struct Waiting {
  GWeakRef view;
  runtime::SourceHandle deadline;
  explicit Waiting(WebKitWebView* closed) { g_weak_ref_init(&view, closed); }
  ~Waiting() { g_weak_ref_clear(&view); }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;
};

// Never destroyed: views still waiting at exit must not be touched after the engine went.
std::map<std::size_t, std::unique_ptr<Waiting>>& waitingViews() {
  static auto* views = new std::map<std::size_t, std::unique_ptr<Waiting>>;
  return *views;
}

std::unique_ptr<Waiting> takeWaiting(std::size_t id) {
  auto& views = waitingViews();
  const auto found = views.find(id);
  if (found == views.end()) return nullptr;
  auto taken = std::move(found->second);
  views.erase(found);
  return taken;
}

// Nobody sees the page any more: a question it asks is dismissed at once, and
// it may leave without asking.
gboolean dismissDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  return TRUE;
}

void answered(GObject* source, GAsyncResult* result, gpointer data) {
  runtime::GLibError error;
  const auto value = runtime::GObjectRef<JSCValue>::adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
  takeWaiting(GPOINTER_TO_SIZE(data));
  // The engine lets go of the view once this returns; the last reference goes
  // on a main-loop turn of its own, never from inside the engine's answer.
  runtime::postToMainLoop([view = runtime::GObjectRef<WebKitWebView>::retain(WEBKIT_WEB_VIEW(source))] {});
}

void giveUp(std::size_t id) {
  // Taken out first: ending the process answers the question at once.
  const auto waiting = takeWaiting(id);
  if (!waiting) return;
  const auto view = runtime::GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_weak_ref_get(&waiting->view)));
  if (!view) return;
  g_debug("A closed page did not answer: its web process is ended");
  webkit_web_view_terminate_web_process(view.get());
}

} // namespace

void ClosedPageEnding::end(runtime::GObjectRef<WebKitWebView> view) {
  if (!view) return;
  static std::size_t lastID = 0;
  const std::size_t id = ++lastID;
  auto waiting = std::make_unique<Waiting>(view.get());
  g_signal_connect(view.get(), "script-dialog", G_CALLBACK(dismissDialog), nullptr);
  // Ended from a main-loop turn of its own, never from inside the engine.
  waiting->deadline = runtime::runAfter(answerWait, [id] { giveUp(id); });
  waitingViews().emplace(id, std::move(waiting));
  // The question holds the view until it is answered; ours goes now.
  constexpr const char* question = "0";
  webkit_web_view_evaluate_javascript(view.get(), question, -1, nullptr, nullptr, nullptr, answered,
                                      GSIZE_TO_POINTER(id));
}

std::size_t ClosedPageEnding::waiting() { return waitingViews().size(); }

} // namespace nembra
