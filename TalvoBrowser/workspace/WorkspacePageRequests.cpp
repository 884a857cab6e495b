/*
 * Page handlers, sign-in prompts and script offers turn into pending requests that are stored here
 * and announced by signals without arguments. A handler therefore stores the new value first, and
 * listeners read it back through the getter. A sign-in goes from askForHTTPAuthentication to
 * submit or cancel, and both end it through takeHTTPAuthentication. Control reports from pages
 * pass the restore mark, the selected tab and the short-lived override before they become a
 * request. The out-of-memory question is answered through a callback instead of stored state.
 */
#include "workspace/WorkspacePageRequests.h"

#include <vector>

#include "language/AppLanguage.h"
#include "runtime/GLibOwnership.h"
#include "sitesettings/NativeFlashSetting.h"

WorkspacePageRequests::WorkspacePageRequests(WorkspacePages pages) : pages(std::move(pages)) {}

void WorkspacePageRequests::setRequestedUserScriptURL(std::optional<foundation::URL> url) {
  requestedUserScriptURL_ = std::move(url);
  requestedUserScriptURLChanged.emit();
}

void WorkspacePageRequests::setURLControlRequest(std::optional<URLControlRequest> request) {
  urlControlRequest_ = std::move(request);
  urlControlRequestChanged.emit();
}

// The page's address is captured as an identity for handleControlURL, which compares it and does
// not read through it.
void WorkspacePageRequests::preparePage(nembra::WebPageModel& page) {
  const nembra::WebPageModel* reporting = &page;
  nembra::answerWith(page.events().urlControlRequested, lifetime.guard([this, reporting](const foundation::URL& url) {
    handleControlURL(url, *reporting);
  }));
  nembra::answerWith(
      page.events().flashMemoryFailed,
      lifetime.guard([this](const foundation::URL&, std::function<void(nembra::FlashMemoryChoice)> completion) {
        presentFlashMemoryAlert(std::move(completion));
      }));
}

// Starts from the active window, or the first visible one when none is active, and climbs to what
// is stacked over it. With a dialog B over window A and a dialog C over B, a start at A ends at C.
// Null when no toplevel is visible.
GtkWindow* WorkspacePageRequests::topmostWindow() {
  GListModel* windows = gtk_window_get_toplevels();
  const guint count = g_list_model_get_n_items(windows);
  std::vector<GtkWindow*> shown;
  for (guint i = 0; i < count; ++i) {
    // The list hands out a new reference, which the wrapper drops at the end of each pass; the
    // pointers kept in shown are borrowed.
    const auto window = runtime::GObjectRef<GtkWindow>::adopt(GTK_WINDOW(g_list_model_get_item(windows, i)));
    if (gtk_widget_get_visible(GTK_WIDGET(window.get()))) shown.push_back(window.get());
  }
  GtkWindow* chosen = nullptr;
  for (auto* window : shown)
    if (gtk_window_is_active(window)) chosen = window;
  if (!chosen && !shown.empty()) chosen = shown.front();
  // Follow what is presented over it (sheets and dialogs) to the last one.
  for (bool found = chosen != nullptr; found;) {
    found = false;
    for (auto* window : shown)
      if (window != chosen && gtk_window_get_transient_for(window) == chosen) {
        chosen = window;
        found = true;
        break;
      }
  }
  return chosen;
}

void WorkspacePageRequests::presentFlashMemoryAlert(std::function<void(nembra::FlashMemoryChoice)> completion) {
  // The wrapper goes to the installed presenter as well as to the alert, so choosing the native
  // player is stored either way, and before the page goes on.
  auto answer = [completion = std::move(completion)](nembra::FlashMemoryChoice choice) {
    if (choice == nembra::FlashMemoryChoice::useNative) NativeFlashSetting::setPreferred(true);
    completion(choice);
  };
  if (flashMemoryAlertPresenter) {
    flashMemoryAlertPresenter(std::move(answer));
    return;
  }
  GtkWindow* parent = topmostWindow();
  if (!parent) {
    answer(nembra::FlashMemoryChoice::retry);
    return;
  }
  const auto title = AppLanguage::localized("flashMemory.title");
  const auto message = AppLanguage::localized("flashMemory.message");
  // The translated text is passed as an argument to "%s", so a percent sign in it is not read as a
  // format.
  GtkWidget* alert = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(alert), "%s", message.c_str());
  gtk_widget_set_name(alert, "flash-memory-alert");
  gtk_dialog_add_button(GTK_DIALOG(alert), AppLanguage::localized("flashMemory.useNative").c_str(), 1);
  gtk_dialog_add_button(GTK_DIALOG(alert), AppLanguage::localized("flashMemory.retry").c_str(), 2);
  gtk_dialog_add_button(GTK_DIALOG(alert), AppLanguage::localized("common.cancel").c_str(), GTK_RESPONSE_CANCEL);
  using Answer = std::function<void(nembra::FlashMemoryChoice)>;
  g_signal_connect_data(
      alert, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer data) {
        // Closing the alert without a button sends a response that is neither 1 nor 2, and so
        // counts as cancel.
        const auto choice = response == 1   ? nembra::FlashMemoryChoice::useNative
                            : response == 2 ? nembra::FlashMemoryChoice::retry
                                            : nembra::FlashMemoryChoice::cancel;
        // The answer moves to a local before the alert is destroyed, because its heap copy belongs
        // to the signal handler, which goes with the alert. The alert is thus closed before the
        // page continues.
        auto done = std::move(*static_cast<Answer*>(data));
        gtk_window_destroy(GTK_WINDOW(dialog));
        if (done) done(choice);
      }),
      new Answer(std::move(answer)), [](gpointer data, GClosure*) { delete static_cast<Answer*>(data); },
      GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(alert));
}

void WorkspacePageRequests::handleControlURL(const foundation::URL& url, const nembra::WebPageModel& reporting) {
  // Erasing uses up the mark, so one report is ignored for each restore. It comes before the tab
  // check so that a page restored in the background loses its mark too.
  if (restoringPages.erase(&reporting) > 0) return;
  const auto tab = pages.selectedTab();
  if (!tab || pages.page(tab->id) != &reporting) return;
  std::set<std::string> suppressed;
  // The override is spent by the first report that gets this far, even if it has expired. With
  // names set at 0 s, a report at 10 s skips them, while one at 15 s does not, as the comparison
  // is strict.
  if (schemeControlOverride) {
    if (foundation::Date::now().timeIntervalSince(schemeControlOverride->second) < controlOverrideWindowSeconds)
      suppressed = schemeControlOverride->first;
    schemeControlOverride.reset();
  }
  // Kept apart from controls because a matching name without a value still counts: an address with
  // just such an item publishes a request whose list is empty.
  bool accepted = false;
  std::vector<std::pair<std::string, std::string>> controls;
  for (const auto& item : url.queryItems()) {
    if (!item.name.starts_with(controlPrefix) || suppressed.contains(item.name)) continue;
    accepted = true;
    if (item.value) controls.emplace_back(item.name, *item.value);
  }
  if (!accepted) return;
  setURLControlRequest(URLControlRequest{foundation::UUID(), std::move(controls)});
}

void WorkspacePageRequests::overrideURLControls(const std::set<std::string>& names) {
  if (names.empty())
    schemeControlOverride.reset();
  else
    schemeControlOverride = std::pair{names, foundation::Date::now()};
}

// Clears the request and its page entry before emitting, so listeners already see nothing pending.
// An empty result means there was no request; a null page inside the pair means the page is gone,
// and callers must check both.
std::optional<std::pair<foundation::UUID, std::shared_ptr<nembra::WebPageModel>>>
WorkspacePageRequests::takeHTTPAuthentication() {
  if (!requestedHTTPAuthentication_) return std::nullopt;
  const auto id = requestedHTTPAuthentication_->id;
  std::shared_ptr<nembra::WebPageModel> page;
  if (const auto it = authenticationPages.find(id); it != authenticationPages.end()) {
    page = it->second.lock();
    authenticationPages.erase(it);
  }
  requestedHTTPAuthentication_.reset();
  requestedHTTPAuthenticationChanged.emit();
  return std::pair{id, page};
}

void WorkspacePageRequests::cancelHTTPAuthentication() {
  if (auto taken = takeHTTPAuthentication(); taken && taken->second) taken->second->signIn().cancel(taken->first);
}

void WorkspacePageRequests::submitHTTPAuthentication(const std::string& username, const std::string& password) {
  if (auto taken = takeHTTPAuthentication(); taken && taken->second)
    taken->second->signIn().submit(taken->first, username, password);
}

// Leaves the request alone when it belongs to another page.
void WorkspacePageRequests::cancelPendingSignIn(const nembra::WebPageModel& page) {
  if (!requestedHTTPAuthentication_) return;
  const auto it = authenticationPages.find(requestedHTTPAuthentication_->id);
  if (it == authenticationPages.end()) return;
  if (it->second.lock().get() == &page) cancelHTTPAuthentication();
}

void WorkspacePageRequests::askForHTTPAuthentication(const nembra::WebHTTPAuthenticationRequest& request,
                                                     std::shared_ptr<nembra::WebPageModel> page) {
  cancelHTTPAuthentication();
  // The page is held weakly, so a waiting sign-in does not keep it alive. The entry is made before
  // the signal, so a listener that answers at once finds its page.
  authenticationPages[request.id] = page;
  requestedHTTPAuthentication_ = request;
  requestedHTTPAuthenticationChanged.emit();
}
