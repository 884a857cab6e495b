/*
 * Drives one WebKit view and keeps a copy of its title, address, progress, loading state and
 * error, announcing each change through events_. The engine's C signals enter through Signals,
 * which updates that state or passes the matter to a helper for scripts, find, sign-in,
 * translation or leaving. Navigations asked of the page record what was requested, so that a later
 * failure, dropped attempt, hung process or restored tab can repeat or hold them. Callbacks that
 * would start a load from inside an engine signal are put off to a later main-loop turn.
 * prepareForDestruction ends the helpers and timers before it disconnects the view, and most
 * methods do nothing once destroyed is set.
 */
#include "nembra/WebPageModel.h"

#include "foundation/AsciiText.h"
#include "foundation/Base64.h"
#include "foundation/HostName.h"
#include "nembra/ClosedPageEnding.h"
#include "nembra/ContentRuleListStore.h"
#include "nembra/PageResources.h"
#include "nembra/UrlText.h"
#include "nembra/WebDateCalendar.h"
#include "nembra/WebPageLoadErrorTable.h"

#include <algorithm>
#include <filesystem>

namespace runtime {
// The session state is a reference-counted boxed type and no GObject, so GObjectRef needs its own
// ref and unref functions here. This must come before the first use of GObjectRef with that type.
template <>
struct GObjectRefTraits<WebKitWebViewSessionState> {
  static WebKitWebViewSessionState* ref(WebKitWebViewSessionState* state) {
    return webkit_web_view_session_state_ref(state);
  }
  static void unref(WebKitWebViewSessionState* state) { webkit_web_view_session_state_unref(state); }
};
} // namespace runtime

namespace nembra {

namespace {

// Schemes the page loads itself; every other scheme belongs to another application.
bool isPageScheme(const std::string& scheme) {
  // The comparison is exact, so the caller must pass the scheme in lower case, as decideNavigation
  // does.
  static const char* const schemes[] = {"http", "https", "file", "about", "data", "blob", "javascript"};
  return std::any_of(std::begin(schemes), std::end(schemes), [&](const char* s) { return scheme == s; });
}

// Our page-translation script reports text added to the page under this name.
constexpr const char* translationMessageName = "talvoTranslation";

// A prefix test: one query item whose name begins with this text is enough, whatever follows it
// and whatever its value.
bool carriesControlItems(const foundation::URL& url) {
  for (const auto& item : url.queryItems())
    if (item.name.starts_with("talvobrowser1")) return true;
  return false;
}

// The file name a committed document goes by when it is no web page, which
// names itself; empty for web pages.
std::string documentFileTitle(WebKitWebView* view, const std::optional<foundation::URL>& url) {
  // Each unknown ends in an empty name: no address, a scheme that is neither web nor file, no main
  // resource, no response or no MIME type. updateState then has nothing to show in place of the
  // engine's title.
  if (!url || !(isWebURL(*url) || url->isFileURL())) return {};
  WebKitWebResource* main = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
  const char* mimeType = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  if (!mimeType) return {};
  const std::string type = foundation::asciiLowercased(mimeType);
  if (type == "text/html" || type == "application/xhtml+xml") return {};
  std::string name = url->lastPathComponent();
  // An address that ends in no file name goes by its host. A file address without a host stays
  // without a name.
  if (name.empty() || name == "/") name = url->host().value_or("");
  return name;
}

// An address as the engine writes it back in its reports: scheme and host in
// lower case, the host in its ASCII (punycode) form, "/" for an empty path.
std::string engineForm(const foundation::URL& url) {
  if (!url.hasAuthority()) return url.string();
  std::string out = url.lowercasedScheme().value_or("") + "://";
  if (const auto user = url.user()) {
    out += *user;
    if (const auto password = url.password()) out += ":" + *password;
    out += "@";
  }
  const auto host = url.host().value_or("");
  out += foundation::asciiHostName(host).value_or(foundation::asciiLowercased(host));
  if (const auto port = url.port()) out += ":" + std::to_string(*port);
  const auto path = url.path();
  out += path.empty() ? "/" : path;
  if (const auto query = url.query()) out += "?" + *query;
  if (const auto fragment = url.fragment()) out += "#" + *fragment;
  return out;
}

// The load asked for and the one the engine reports on: the asked address
// may be written otherwise (no path, a host in its own script).
bool isSameAddress(const std::optional<foundation::URL>& reported, const foundation::URL& asked) {
  // Both sides go through engineForm, so it does not matter which of the two was written
  // differently. A report without an address matches nothing.
  return reported && (*reported == asked || engineForm(*reported) == engineForm(asked));
}

} // namespace

// Static trampolines from the engine's C signals to the model.
struct WebPageModel::Signals {
  // The data pointer is the page itself, handed over by buildView. prepareForDestruction
  // disconnects these handlers before the page goes, which keeps this cast valid.
  static WebPageModel* self(gpointer data) { return static_cast<WebPageModel*>(data); }

  // The four property signals share updateState, which compares every value itself. The engine may
  // therefore report them in any order or more than once without causing a duplicate event.
  static void notifyTitle(GObject*, GParamSpec*, gpointer data) { self(data)->updateState(); }
  static void notifyURI(GObject*, GParamSpec*, gpointer data) { self(data)->updateState(); }
  static void notifyProgress(GObject*, GParamSpec*, gpointer data) { self(data)->updateState(); }
  static void notifyLoading(GObject*, GParamSpec*, gpointer data) { self(data)->updateState(); }
  static void notifyFavicon(GObject*, GParamSpec*, gpointer data) {
    // This handler does not pass through updateState, so it has to check destroyed for itself.
    if (!self(data)->destroyed) self(data)->events_.faviconChanged.emit();
  }
  // The swipe back shows a picture of the page before, which the engine takes
  // as a page navigates away; a view in no window cannot draw one and the
  // engine crashes trying. Detached pages, tabs off screen and the agent's
  // page therefore keep the gesture off.
  static void viewRealized(GtkWidget* widget, gpointer) { setSwipeGesture(widget, TRUE); }
  static void viewUnrealized(GtkWidget* widget, gpointer) { setSwipeGesture(widget, FALSE); }
  // The settings object was made for this view alone in buildView, so switching the gesture here
  // leaves other pages as they are.
  static void setSwipeGesture(GtkWidget* widget, gboolean enabled) {
    webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget)),
                                                                enabled);
  }
  static void backForwardChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer data) {
    // No value is stored for this: canGoBack and canGoForward ask the engine's list each time, so
    // listeners need only be told to ask again.
    self(data)->events_.backForwardChanged.emit();
    self(data)->events_.changed.emit();
  }

  static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* page = self(data);
    if (event == WEBKIT_LOAD_STARTED) {
      // The engine has taken the navigation, so it need not be repeated should the process hang
      // from here on.
      page->unstartedNavigation = nullptr;
      page->loadAsked = true;
      // navigationCommitted reads this mark to tell a commit of the load last asked from a commit
      // of the navigation before it.
      page->requestedLoadStarted = true;
      // The restored entry is under way now, so a navigation held back meanwhile can be given to
      // the engine without being lost.
      if (page->restoredLoadStarting) page->takeHeldNavigation();
      if (page->controllerInput) page->controllerInput->mainFrameLoadStarted();
      page->setError(std::nullopt);
    } else if (event == WEBKIT_LOAD_COMMITTED) {
      if (page->controllerInput) page->controllerInput->mainFrameCommitted();
      page->navigationCommitted();
    } else if (event == WEBKIT_LOAD_FINISHED) {
      if (page->controllerInput) page->controllerInput->mainFrameLoadEnded();
      // The timeout covers the whole load and not just the wait for the first byte, so it ends
      // here and not at the commit.
      page->cancelLoadTimeout();
      if (page->transitionSnapshot) {
        page->transitionSnapshot.reset();
        page->events_.navigationTransitionSnapshotChanged.emit();
        page->events_.changed.emit();
      }
    }
    // Runs after the branches above, so listeners that hear of a new title or loading state
    // already find the error and the revision of this event in place.
    page->updateState();
  }

  // Returning TRUE tells the engine that the failure is dealt with, which keeps its own error page
  // away; FALSE leaves the failure to the engine. A dropped attempt is looked at first, because
  // the table has no row for GIO's cancelled code and would make an ordinary error of it.
  static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingURI, GError* error, gpointer data) {
    if (self(data)->restoredLoadStarting) self(data)->takeHeldNavigation();
    if (isDroppedAttempt(*error) && self(data)->retryDroppedAttempt(urlFromEngine(failingURI))) return TRUE;
    auto failure = webPageLoadError(*error, g_network_monitor_get_network_available(g_network_monitor_get_default()));
    const auto address = urlFromEngine(failingURI);
    if (!failure) {
      // A load stopped for the next one says nothing about the next one's secure attempt.
      self(data)->dropPlainHTTPFallback(address);
      return FALSE;
    }
    failure->address = address;
    self(data)->cancelLoadTimeout();
    // Tried before setError, so a secure attempt that gives way to plain http does not flash an
    // error page in between.
    if (self(data)->fallBackToPlainHTTP(*failure)) return TRUE;
    self(data)->setError(std::move(failure));
    // The load ended here, whichever address it failed at (a redirect's target included).
    self(data)->dropPlainHTTPFallback();
    return TRUE; // the window shows its own error page
  }

  static gboolean loadFailedWithTLSErrors(WebKitWebView*, gchar* failingURI, GTlsCertificate*, GTlsCertificateFlags,
                                          gpointer data) {
    // A refused certificate leads neither to a retry nor to plain http: the requested load is
    // forgotten here and the fallback is dropped below. The fallback goes after setError, because
    // dropping it runs updateState and may announce the end of loading, when the error should
    // already be known.
    self(data)->cancelLoadTimeout();
    self(data)->forgetRequestedLoad();
    const auto address = urlFromEngine(failingURI);
    self(data)->setError(
        WebPageLoadError{WebPageErrorKind::certificate, "The site's security certificate is not trusted.", address});
    self(data)->dropPlainHTTPFallback();
    return TRUE;
  }

  static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* page = self(data);
    // The restored load will not start now: what was asked meanwhile goes ahead.
    if (page->restoredLoadStarting) page->takeHeldNavigation();
    if (page->controllerInput) page->controllerInput->contentTerminated();
    // The process that would have reported leaving full screen is gone, so the window's chrome is
    // brought back from here.
    page->setElementFullscreen(false);
    // Whatever loads next gets a new process. Without this the page would still count as hung, and
    // the next navigation would try to end a process once more.
    page->setResponsive(true);
    // Ended for the navigation asked next, which a new process takes.
    if (std::exchange(page->endingQuietly, false)) return;
    // Nothing loads the page again by itself: a page over the memory limit would only grow again.
    const auto& shown = page->currentURL_;
    page->setError(
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
            ? WebPageLoadError{WebPageErrorKind::memoryLimit, "The page used more memory than allowed and was stopped.",
                               shown}
        : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API
            ? WebPageLoadError{WebPageErrorKind::unresponsive, "The page stopped answering and was ended.", shown}
            : WebPageLoadError{WebPageErrorKind::generic, "The page stopped working.", shown});
    page->dropPlainHTTPFallback();
  }

  static void notifyResponsive(GObject*, GParamSpec*, gpointer data) {
    auto* page = self(data);
    page->setResponsive(webkit_web_view_get_is_web_process_responsive(page->view.get()));
  }

  // The engine makes the window full screen itself; the window hides its chrome.
  static gboolean enterFullscreen(WebKitWebView*, gpointer data) {
    // Returning FALSE lets the engine carry on with the change; this handler merely records it.
    // The same holds for leaving.
    self(data)->setElementFullscreen(true);
    return FALSE;
  }
  static gboolean leaveFullscreen(WebKitWebView*, gpointer data) {
    self(data)->setElementFullscreen(false);
    return FALSE;
  }

  static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer data) {
    return self(data)->decideNavigation(decision, type);
  }

  static GtkWidget* create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
    auto* page = self(data);
    // With no listener the engine gets no view, and the page's attempt to open a window comes to
    // nothing.
    if (page->events_.newWebViewRequested.empty()) return nullptr;
    // The opener travels along as the related view. The listener is expected to build the new page
    // from it, as buildView does, so that both share a session and a process.
    WebKitWebView* created = page->events_.newWebViewRequested.emit(
        WebViewConfiguration{runtime::GObjectRef<WebKitWebView>::retain(view)}, action);
    // The engine takes a reference of its own to the view it is handed.
    return created ? GTK_WIDGET(g_object_ref(created)) : nullptr;
  }

  static gboolean authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    return self(data)->signIn_->challenge(request) ? TRUE : FALSE;
  }

  static gboolean contextMenu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult* hit, gpointer data) {
    auto* page = self(data);
    // FALSE leaves the engine's own menu in place. That happens when nobody listens, and for spots
    // that are neither link nor image, such as plain text.
    if (page->events_.contextMenuRequested.empty()) return FALSE;
    const bool link = webkit_hit_test_result_context_is_link(hit);
    const bool image = webkit_hit_test_result_context_is_image(hit);
    if (!link && !image) return FALSE;
    WebPageContextElement element;
    element.kind = link && image ? WebPageContextElement::Kind::linkedImage
                   : link        ? WebPageContextElement::Kind::link
                                 : WebPageContextElement::Kind::image;
    // For a linked image, imageURL is the picture and url the link's target. For a plain image
    // both are the picture's address, and for a plain link imageURL stays empty.
    element.imageURL = image ? urlFromEngine(webkit_hit_test_result_get_image_uri(hit)) : std::nullopt;
    element.url = link ? urlFromEngine(webkit_hit_test_result_get_link_uri(hit)) : element.imageURL;
    const char* label = link ? webkit_hit_test_result_get_link_label(hit) : nullptr;
    element.text = label ? label : "";
    page->events_.contextMenuRequested.emit(element);
    return TRUE; // the window shows its own menu
  }

  static void downloadStarted(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
    auto* page = self(data);
    // The session can be shared by several pages and reports the downloads of all of them. Without
    // this check each page would announce the others' downloads too.
    if (webkit_download_get_web_view(download) != page->view.get()) return;
    page->events_.downloadStarted.emit(download);
  }

  static void scrollMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* page = self(data);
    // The handler is registered in the page's own script world, so page scripts can post here as
    // well. Anything but a string that webPageScrollMessage can read is ignored.
    if (!jsc_value_is_string(value)) return;
    const runtime::GLibText text(jsc_value_to_string(value));
    const auto message = webPageScrollMessage(text.view());
    if (!message) return;
    page->setPageInfo(webPageInfoText(message->sample));
    // Start and resize reports only place the viewport; they are no scrolling.
    if (!message->scrolled) return;
    page->events_.verticallyScrolled.emit(message->sample);
  }

  static void translationMessage(WebKitUserContentManager*, JSCValue*, gpointer data) {
    // The message's content is not read: its arrival alone says that there is new text.
    self(data)->translation_->noteTextChanged();
  }
};

// The data store is chosen with the member browsingMode, because the parameter has been moved from
// by then. The member must therefore stay declared before dataStore. The process defaults are
// prepared before buildView creates the first thing that could start a process.
WebPageModel::WebPageModel(sorvane::BrowsingMode mode, sorvane::WebsiteDataStorePolicy& dataStorePolicy,
                           int accelerationPercent, bool nightModeEnabled, bool flashSupportEnabled,
                           std::optional<WebViewConfiguration> webViewConfiguration)
    : browsingMode(std::move(mode)), dataStore(dataStorePolicy.dataStore(browsingMode)),
      acceleration(accelerationPercent), nightMode(nightModeEnabled), flashSupport(flashSupportEnabled) {
  prepareWebContentProcessDefaults();
  buildView(webViewConfiguration);
}

WebPageModel::~WebPageModel() { prepareForDestruction(); }

// Builds in a fixed order: content manager and settings, then the view that takes both, then the
// signal handlers, then the helpers. The first rebuildUserContent comes last because it uses the
// helpers.
void WebPageModel::buildView(const std::optional<WebViewConfiguration>& configuration) {
  userContent = runtime::GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const auto ownSettings = runtime::GObjectRef<WebKitSettings>::adopt(webkit_settings_new());
  WebKitSettings* settings = ownSettings.get();
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // Makes the zoom level act on text alone, which is why the font scale can be set as a zoom level
  // throughout this class.
  webkit_settings_set_zoom_text_only(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // On while the view is in a window, see Signals::viewRealized.
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_user_agent(settings, defaultUserAgent);
  if (!pagesCompositedWithGL())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  GObject* object;
  if (configuration && configuration->relatedView) {
    // A related view shares the opener's session and web process.
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", configuration->relatedView.get(),
                                   "user-content-manager", userContent.get(), "settings", settings, nullptr));
  } else {
    // A page without an opener names its own web context and takes the session of its data store.
    // The branch above passes neither, since both come with the related view.
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", pageWebContext(), "network-session",
                                   dataStore->networkSession(), "user-content-manager", userContent.get(), "settings",
                                   settings, nullptr));
  }
  // A new widget starts with a floating reference. Sinking it makes the reference ours, and adopt
  // takes that one over without adding a second.
  view = runtime::GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(object)));
  // The engine keeps an unseen text view inside the page view to read key bindings from; Tab must
  // pass it by, or what is typed next goes nowhere.
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(view.get())); child;
       child = gtk_widget_get_next_sibling(child))
    if (GTK_IS_TEXT_VIEW(child)) gtk_widget_set_can_focus(child, FALSE);
  handleDateCalendars(GTK_WIDGET(view.get()));
  webkit_web_view_set_zoom_level(view.get(), fontScale / 100.0);

  // Each handler gets the page as its data. prepareForDestruction finds the handlers by that
  // pointer, so a handler connected with other data would be left behind.
  auto connect = [&](gpointer instance, const char* name, GCallback callback) {
    handlerIDs.push_back(g_signal_connect(instance, name, callback, this));
  };
  connect(view.get(), "notify::title", G_CALLBACK(Signals::notifyTitle));
  connect(view.get(), "notify::uri", G_CALLBACK(Signals::notifyURI));
  connect(view.get(), "notify::estimated-load-progress", G_CALLBACK(Signals::notifyProgress));
  connect(view.get(), "notify::is-loading", G_CALLBACK(Signals::notifyLoading));
  connect(view.get(), "notify::favicon", G_CALLBACK(Signals::notifyFavicon));
  connect(view.get(), "notify::is-web-process-responsive", G_CALLBACK(Signals::notifyResponsive));
  connect(view.get(), "load-changed", G_CALLBACK(Signals::loadChanged));
  connect(view.get(), "load-failed", G_CALLBACK(Signals::loadFailed));
  connect(view.get(), "load-failed-with-tls-errors", G_CALLBACK(Signals::loadFailedWithTLSErrors));
  connect(view.get(), "web-process-terminated", G_CALLBACK(Signals::processTerminated));
  connect(view.get(), "decide-policy", G_CALLBACK(Signals::decidePolicy));
  connect(view.get(), "enter-fullscreen", G_CALLBACK(Signals::enterFullscreen));
  connect(view.get(), "leave-fullscreen", G_CALLBACK(Signals::leaveFullscreen));
  connect(view.get(), "create", G_CALLBACK(Signals::create));
  connect(view.get(), "authenticate", G_CALLBACK(Signals::authenticate));
  connect(view.get(), "context-menu", G_CALLBACK(Signals::contextMenu));
  connect(view.get(), "realize", G_CALLBACK(Signals::viewRealized));
  connect(view.get(), "unrealize", G_CALLBACK(Signals::viewUnrealized));
  connect(webkit_web_view_get_back_forward_list(view.get()), "changed", G_CALLBACK(Signals::backForwardChanged));
  // The session is read back from the view and not from dataStore, because a related view uses its
  // opener's.
  connect(webkit_web_view_get_network_session(view.get()), "download-started", G_CALLBACK(Signals::downloadStarted));
  webkit_user_content_manager_register_script_message_handler(userContent.get(), "talvoScroll", nullptr);
  connect(userContent.get(), "script-message-received::talvoScroll", G_CALLBACK(Signals::scrollMessage));
  // Only our own script world can report text added to the page.
  webkit_user_content_manager_register_script_message_handler(userContent.get(), translationMessageName,
                                                              scriptWorldName);
  connect(userContent.get(), "script-message-received::talvoTranslation", G_CALLBACK(Signals::translationMessage));
  // Made before the first rebuildUserContent, which adds this bridge's script if the bridge
  // exists.
  controllerInput = std::make_unique<WebPageControllerInputBridge>(userContent.get());
  // Handed to the helpers that change what is injected. It must not run before both remix_ and
  // find_ exist, because rebuildUserContent uses them without a check.
  auto userContentChanged = [this] { rebuildUserContent(); };
  // Created ahead of the remix, reading-mode and translation helpers, which are all built on it.
  scripts_ = std::make_unique<WebPageScripts>(view.get(), currentURL_);
  remix_ = std::make_unique<WebPageRemix>(*scripts_, currentURL_, userContentChanged);
  signIn_ = std::make_unique<WebPageSignIn>(events_);
  find_ = std::make_unique<WebPageFind>(view.get(), userContentChanged);
  readingModes_ = std::make_unique<WebPageReadingModes>(*scripts_, events_, revision);
  translation_ =
      std::make_unique<WebPageTranslationScripts>(*scripts_, revision, currentURL_, browsingMode.isPrivate());
  leaving_ = std::make_unique<WebPageLeaving>(view.get(), events_, [this] { return loadAsked && responsive; });
  // From here on the content manager holds the full set, so even the first document gets its
  // scripts and style sheets.
  rebuildUserContent();
}

// May be called early by the owner and runs again from the destructor, where the first line makes
// it a no-op. destroyed is set before anything else, so events that arrive during the teardown
// find a page that no longer updates its state.
void WebPageModel::prepareForDestruction() {
  if (destroyed) return;
  destroyed = true;
  translation_->end();
  // Work still under way, such as a rule list being compiled or a snapshot being taken, was handed
  // callbacks tied to this token. Ending it keeps them from touching the page afterwards.
  lifetime.end();
  readingModes_->end();
  scripts_->end();
  remix_->end();
  controllerInput.reset();
  cancelLoadTimeout();
  // The timers capture the bare page pointer, so every one that could still fire has to be
  // cancelled here: the fallback, the retry through forgetRequestedLoad, the held navigation and
  // the one after a hang.
  fallbackLoad.cancel();
  forgetRequestedLoad();
  dropHeldNavigation();
  unstartedNavigation = nullptr;
  navigationAfterHang.cancel();
  signIn_->end();
  find_->end();
  leaving_->end();
  events_.dropAnswers();
  if (!view) return;
  webkit_web_view_stop_loading(view.get());
  // The handlers are connected to objects that can outlive the page (the
  // session, the content manager), so each is disconnected from its own instance.
  GObject* instances[] = {G_OBJECT(view.get()), G_OBJECT(webkit_web_view_get_back_forward_list(view.get())),
                          G_OBJECT(webkit_web_view_get_network_session(view.get())), G_OBJECT(userContent.get())};
  // Matches by the data pointer, so just the handlers connected with this page go. Helpers that
  // connected with pointers of their own disconnect in their own end().
  for (GObject* instance : instances) g_signal_handlers_disconnect_by_data(instance, this);
  handlerIDs.clear();
  webkit_user_content_manager_unregister_script_message_handler(userContent.get(), "talvoScroll", nullptr);
  webkit_user_content_manager_unregister_script_message_handler(userContent.get(), translationMessageName,
                                                                scriptWorldName);
  // Boxes and windows keep their own record of their children, so the view is taken out through
  // them; a bare unparent serves the other containers. The reference held in view keeps the widget
  // alive through this.
  if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view.get()))) {
    if (GTK_IS_BOX(parent))
      gtk_box_remove(GTK_BOX(parent), GTK_WIDGET(view.get()));
    else if (GTK_IS_WINDOW(parent))
      gtk_window_set_child(GTK_WINDOW(parent), nullptr);
    else
      gtk_widget_unparent(GTK_WIDGET(view.get()));
  }
  // Comes last, when the view has no parent and none of this page's handlers: whatever it still
  // reports cannot reach the page.
  ClosedPageEnding::end(view);
}

// ---- state -------------------------------------------------------------

void WebPageModel::updateState() {
  // Compares the engine's values with the stored ones and announces just the differences. Each
  // value is stored before its event goes out, so a listener that reads it back sees the new one.
  // The general changed event follows each specific one, so a change of both title and address
  // sends it twice.
  if (destroyed) return;
  const char* engineTitle = webkit_web_view_get_title(view.get());
  // An empty title counts as none. The file name set by navigationCommitted then stands in, as for
  // a PDF or a picture.
  std::string newTitle = engineTitle && *engineTitle ? engineTitle : fileTitle;
  if (newTitle != title_) {
    title_ = std::move(newTitle);
    events_.titleChanged.emit();
    events_.changed.emit();
  }
  auto newURL = urlFromEngine(webkit_web_view_get_uri(view.get()));
  if (newURL != currentURL_) {
    currentURL_ = std::move(newURL);
    events_.currentURLChanged.emit();
    events_.changed.emit();
  }
  const double newProgress = webkit_web_view_get_estimated_load_progress(view.get());
  if (newProgress != progress) {
    progress = newProgress;
    events_.progressChanged.emit();
    events_.changed.emit();
  }
  // The secure attempt of a typed address and its plain-http retry are one load.
  const bool loading = webkit_web_view_is_loading(view.get()) || plainFallback || fallbackLoad.isActive() ||
                       droppedAttemptRetry.isActive();
  // When a secure attempt has failed and the plain one is due on the next turn, the engine reports
  // that it is not loading, yet fallbackLoad keeps this true and the indicator does not flicker.
  // In return, a plainFallback left behind would keep the page loading forever, so each path that
  // ends a load has to drop it.
  if (loading != isLoading_) {
    isLoading_ = loading;
    events_.loadingChanged.emit();
    events_.changed.emit();
  }
}

// Example: the view shows a.example and a load of b.example fails before committing. The error's
// address is b, currentURL_ is a, and the answer is true. If a's process crashes, both are a and
// the answer is false.
bool WebPageModel::showsUncommittedFailure() const {
  return loadError_ && loadError_->address && loadError_->address != currentURL_;
}

// A failure covering an earlier page counts as one step back even if the engine's history has
// none, because goBack can take the error away.
bool WebPageModel::canGoBack() const {
  return view && (webkit_web_view_can_go_back(view.get()) || showsUncommittedFailure());
}

// As in a new tab whose first address fails: there is no page beneath the error to return to.
bool WebPageModel::failedBeforeAnyPage() const { return showsUncommittedFailure() && !currentURL_; }
// A failed address left behind with Back is unknown to the engine's list, so it is counted here
// and goForward loads it again.
bool WebPageModel::canGoForward() const { return view && (failedAhead || webkit_web_view_can_go_forward(view.get())); }

void WebPageModel::setElementFullscreen(bool shown) {
  if (shown == elementFullscreen || destroyed) return;
  elementFullscreen = shown;
  events_.elementFullscreenChanged.emit();
  events_.changed.emit();
}

// Emits on real changes alone. Becoming unresponsive also looks at unstartedNavigation: a
// navigation the engine has not started by then is repeated on the next turn in a new process.
void WebPageModel::setResponsive(bool answers) {
  if (answers == responsive || destroyed) return;
  responsive = answers;
  events_.responsivenessChanged.emit();
  events_.changed.emit();
  if (responsive || !unstartedNavigation) return;
  // What was asked went to the hung process, which will never take it.
  navigationAfterHang = runtime::runAfter(std::chrono::milliseconds(0), [this] {
    // Checked again, because in the meantime the process may have answered or the navigation may
    // have started.
    if (responsive || !unstartedNavigation) return;
    // Each navigation ends the hung process before it asks again.
    auto asked = std::exchange(unstartedNavigation, nullptr);
    asked();
  });
}

// Called by each navigation before it speaks to the engine, and does nothing while the process
// answers. A repeat still waiting is cancelled, since the navigation now being asked replaces it.
void WebPageModel::endHungProcessFor(const char* navigation) {
  if (responsive || destroyed) return;
  g_debug("The page's process does not answer: ending it for %s", navigation);
  navigationAfterHang.cancel();
  // Set before the process is ended, so the termination handler finds it and shows no error for a
  // page that is about to be replaced.
  endingQuietly = true;
  webkit_web_view_terminate_web_process(view.get());
}

void WebPageModel::endHungProcess() {
  if (responsive || destroyed) return;
  g_debug("The page's process does not answer: ending it");
  // Done before the process ends, because the termination handler would otherwise send off a held
  // navigation. endingQuietly stays unset here, so the person sees the unresponsive error.
  abandonNavigation();
  webkit_web_view_terminate_web_process(view.get());
  endLoadingNow();
}

// Clears every place where a navigation can wait: the unstarted one, its repeat after a hang, the
// held one, the dropped-attempt retry and the plain-http fallback. A new way of postponing a load
// has to be added here, or Stop would not reach it.
void WebPageModel::abandonNavigation() {
  unstartedNavigation = nullptr;
  navigationAfterHang.cancel();
  dropHeldNavigation();
  cancelLoadTimeout();
  forgetRequestedLoad();
  fallbackLoad.cancel();
  plainFallback.reset();
}

void WebPageModel::setError(std::optional<WebPageLoadError> error) {
  // Setting the same error again, or clearing when there is none, sends no event. Callers can
  // therefore clear it without looking first.
  if (error == loadError_) return;
  if (error) g_debug("Page load failed: %s", error->detail.c_str());
  loadError_ = std::move(error);
  events_.errorChanged.emit();
  events_.changed.emit();
}

void WebPageModel::navigationCommitted() {
  // A commit before the load last asked has started belongs to the navigation
  // before it, which the engine finished meanwhile (a restored tab's own entry):
  // the asked load and its plain-http fallback are still to come, and the
  // view's address already names the asked one.
  const bool earlierNavigation = requested && !requestedLoadStarted;
  // Counts every commit, an earlier navigation's included, because the document has changed either
  // way. navigateInHistory compares against this number.
  ++revision;
  // A newly committed document replaces what lay ahead, so Forward no longer leads to the failed
  // address.
  failedAhead.reset();
  if (!earlierNavigation) {
    plainFallback.reset();
    forgetRequestedLoad();
  }
  readingModes_->reset();
  setPageInfo({});
  // Read from the view and not from currentURL_, because loadChanged runs updateState after this
  // method and the stored address may still be the old one.
  auto url = urlFromEngine(webkit_web_view_get_uri(view.get()));
  fileTitle = documentFileTitle(view.get(), url);
  // A reload is no new visit. An earlier navigation is left out as well, because the address read
  // above already names the asked load and the visit would be noted under an address that has not
  // been shown yet.
  shouldRecordVisit = url && isWebURL(*url) && !committingReload && !earlierNavigation;
  // Cleared once it has been used, so the next ordinary navigation counts as a visit again.
  committingReload = false;
  if (!earlierNavigation && url && (isWebURL(*url) || url->isFileURL()) && url != sessionRestorationURL_) {
    sessionRestorationURL_ = url;
    events_.sessionRestorationURLChanged.emit();
  }
  events_.documentRevisionChanged.emit();
  events_.changed.emit();
  // A new document is new text, so translation is told here without waiting for the page's script
  // to report.
  translation_->noteTextChanged();
  events_.navigationCommitted.emit();
  if (url && carriesControlItems(*url)) events_.urlControlRequested.emit(*url);
}

// ---- navigation ----------------------------------------------------------

void WebPageModel::prepareNavigationTo(const foundation::URL& url) {
  // Other schemes have no site settings, so the settings of the page before stay in force for
  // them.
  if (!isWebURL(url)) return;
  siteUserAgent = events_.userAgentAsked.emit(url);
  const std::optional<WebSitePreferences> site = events_.sitePreferencesAsked.emit(url);
  // Zero stands for "the site has no size of its own".
  siteFontScale = site && site->fontScale ? *site->fontScale : 0;
  WebKitSettings* settings = webkit_web_view_get_settings(view.get());
  // Scripts stay on unless the site's preference is explicitly false; no preference leaves them
  // on. This setting governs scripts in the page's markup, so scripts run by the browser itself
  // still work.
  webkit_settings_set_enable_javascript_markup(settings, !(site && site->javaScriptEnabled == false));
  applyUserAgent();
  // A site scale of 125 gives a zoom of 1.25. With the site at 0 and a general scale of 110, the
  // zoom is 1.1.
  webkit_web_view_set_zoom_level(view.get(), (siteFontScale > 0 ? siteFontScale : fontScale) / 100.0);
}

void WebPageModel::applyUserAgent() {
  // The site's own agent comes first, then the override for the whole page, then the default.
  const auto& agent = siteUserAgent ? siteUserAgent : userAgentOverride;
  WebKitSettings* settings = webkit_web_view_get_settings(view.get());
  const char* current = webkit_settings_get_user_agent(settings);
  const std::string_view wanted = agent ? std::string_view(*agent) : std::string_view(defaultUserAgent);
  // Set only on a difference, so the many callers do not cause needless setting changes. The text
  // is copied because a string_view does not promise the closing zero the C call needs.
  if (!current || wanted != current) webkit_settings_set_user_agent(settings, std::string(wanted).c_str());
}

// TRUE means that the decision has been made here; FALSE leaves it to the engine, which goes
// ahead. Responses are judged first and may become downloads. The remaining types both carry a
// navigation action and are tested from the most specific case to the general one.
bool WebPageModel::decideNavigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // Images, scripts and frames inside a page are not turned into downloads; just the document of
    // the main frame is judged.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    WebKitURIResponse* uriResponse = webkit_response_policy_decision_get_response(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(uriResponse);
    const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    // Compared as a prefix, because parameters may follow: "Attachment; filename=a.zip" counts
    // too. Responses without HTTP headers have no disposition and are judged by their type alone.
    const bool attachment = disposition && foundation::hasPrefixIgnoringAsciiCase(disposition, "attachment");
    if (attachment || !webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    return FALSE;
  }

  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  auto target = urlFromEngine(webkit_uri_request_get_uri(request));
  if (!target) return FALSE;
  const std::string scheme = target->lowercasedScheme().value_or("");

  if (!isPageScheme(scheme)) {
    // The decision is to ignore, so the current page stays. Whether another application opens the
    // address is up to the listener.
    events_.externalNavigationRequested.emit(*target, currentURL_);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Looks at the path alone, so a query after ".user.js" makes no difference. Without a listener
  // the script opens as an ordinary document.
  if (isWebURL(*target) && !events_.userScriptRequested.empty() && target->path().ends_with(".user.js")) {
    events_.userScriptRequested.emit(*target);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A link clicked with the middle button or with Ctrl held opens in a new tab on a desktop.
  const bool asksForNewTab =
      type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      (webkit_navigation_action_get_mouse_button(action) == 2 ||
       (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK) != 0);
  // With no listener for new windows, the click goes on and the link opens in this page.
  if (asksForNewTab && !events_.newWindowRequested.empty()) {
    events_.newWindowRequested.emit(WebURLRequest{*target, {}, std::nullopt, {}});
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    if (!events_.newWebViewRequested.empty()) return FALSE; // the engine goes on to "create"
    events_.newWindowRequested.emit(WebURLRequest{*target, {}, std::nullopt, {}});
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Frames load as "other" navigations; the page's own navigations pick up
  // the site's user agent and display preferences before their request goes out.
  const auto navigationType = webkit_navigation_action_get_navigation_type(action);
  if (navigationType != WEBKIT_NAVIGATION_TYPE_OTHER) {
    // Noted before the commit, so a reload started by the page or the engine is no new visit
    // either.
    committingReload = navigationType == WEBKIT_NAVIGATION_TYPE_RELOAD;
    prepareNavigationTo(*target);
  }
  return FALSE;
}

void WebPageModel::load(const foundation::URL& url) {
  load(WebURLRequest{url, {}, std::nullopt, WebURLRequest::CachePolicy::useProtocolCachePolicy});
}

// Every address load ends up here, retries and fallbacks included. It first clears what belongs to
// the load before, then records the new request, applies the site's settings and only then asks
// the engine. Since it also drops plainFallback and refills the retry count, callers that want to
// keep either must put it back afterwards.
void WebPageModel::load(const WebURLRequest& request) {
  if (destroyed) return;
  // The engine is still starting the restored entry. The load waits until that has begun, failed
  // or lost its process.
  if (restoredLoadStarting) return holdLoad([this, request] { load(request); });
  endHungProcessFor("a load");
  // Kept until the engine reports the start, so the load can be repeated if the process turns out
  // to hang. The fallback is set aside around the repeat, because load would clear it.
  unstartedNavigation = [this, request] {
    auto fallback = std::move(plainFallback);
    load(request);
    plainFallback = std::move(fallback);
  };
  loadAsked = true;
  failedAhead.reset();
  committingReload = false;
  fallbackLoad.cancel();
  plainFallback.reset();
  droppedAttemptRetry.cancel();
  // Together with requestedLoadStarted this lets navigationCommitted recognise a commit that still
  // belongs to the navigation before.
  requested = request;
  requestedLoadStarted = false;
  droppedAttemptRetriesLeft = droppedAttemptRetries;
  setError(std::nullopt);
  prepareNavigationTo(request.url);
  // The engine can bypass its cache just for the page it shows. If another address is asked with
  // this policy, it is loaded in the ordinary way.
  if (request.cachePolicy == WebURLRequest::CachePolicy::reloadIgnoringCache && currentURL_ == request.url) {
    committingReload = true;
    webkit_web_view_reload_bypass_cache(view.get());
  } else {
    const auto uriRequest =
        runtime::GObjectRef<WebKitURIRequest>::adopt(webkit_uri_request_new(request.url.string().c_str()));
    // Requests for schemes other than HTTP may have no header list. replace is used, so a given
    // header takes the place of an existing one and is not sent twice.
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest.get())) {
      for (const auto& [name, value] : request.headers)
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    webkit_web_view_load_request(view.get(), uriRequest.get());
  }
  armLoadTimeout(request.timeoutInterval);
}

void WebPageModel::load(const foundation::URL& url, const foundation::URL& plainHTTPFallback) {
  // Held whole: the held load alone would go without its fallback.
  if (restoredLoadStarting) return holdLoad([this, url, plainHTTPFallback] { load(url, plainHTTPFallback); });
  load(url);
  // Set after the load, which clears an earlier fallback on its way.
  if (!destroyed) plainFallback = PlainHTTPFallback{url, plainHTTPFallback};
}

void WebPageModel::dropPlainHTTPFallback(const std::optional<foundation::URL>& failedAddress) {
  // With an address, the fallback goes just when that address is its secure one, so a late report
  // about an earlier load leaves it alone. Without an address it goes in any case.
  if (!plainFallback || (failedAddress && !isSameAddress(failedAddress, plainFallback->secure))) return;
  plainFallback.reset();
  // A pending fallback counts as loading, so the loading state has to be worked out again.
  updateState();
}

bool WebPageModel::fallBackToPlainHTTP(const WebPageLoadError& failure) {
  if (failure.kind != WebPageErrorKind::tlsHandshake || !plainFallback ||
      !isSameAddress(failure.address, plainFallback->secure))
    return false;
  // Taken out before the reset below destroys it.
  auto plain = std::move(plainFallback->plain);
  plainFallback.reset();
  g_debug("No secure connection to %s: loading it over plain http", failure.address->string().c_str());
  // Not from inside the engine's failure signal; the page counts as loading until then.
  fallbackLoad = runtime::runAfter(std::chrono::milliseconds(0), [this, plain = std::move(plain)] { load(plain); });
  return true;
}

bool WebPageModel::retryDroppedAttempt(const std::optional<foundation::URL>& failedAddress) {
  // Applies to the load last asked alone. A report about another address, or one that comes when
  // the tries are used up, goes on to become an ordinary error.
  if (!requested || !isSameAddress(failedAddress, requested->url) || droppedAttemptRetriesLeft == 0) return false;
  const int left = droppedAttemptRetriesLeft - 1;
  g_debug("The engine dropped its attempt at %s: trying it again", failedAddress->string().c_str());
  // Not from inside the engine's failure signal. The plain-http fallback stays
  // with the secure address, which is tried again.
  droppedAttemptRetry = runtime::runAfter(std::chrono::milliseconds(0), [this, left] {
    // load clears the fallback and refills the count, so both are put back after it. With two
    // tries allowed, the first retry leaves 1 and the second 0, after which the error is shown;
    // without the last line the retries would not end.
    auto fallback = std::move(plainFallback);
    // Passed as a copy, because load overwrites requested while it still reads its argument.
    load(WebURLRequest{*requested});
    plainFallback = std::move(fallback);
    droppedAttemptRetriesLeft = left;
  });
  return true;
}

// Called once a load has committed, been given up or been replaced by another kind of navigation.
// With the count at zero and the timer cancelled, a late report can no longer start the load
// again.
void WebPageModel::forgetRequestedLoad() {
  requested.reset();
  droppedAttemptRetriesLeft = 0;
  droppedAttemptRetry.cancel();
}

bool WebPageModel::loadFile(const foundation::URL& file, const foundation::URL& readAccessFolder) {
  if (destroyed) return false;
  const auto filePath = file.filePath();
  const auto folderPath = readAccessFolder.filePath();
  if (!filePath || !folderPath) return false;
  std::error_code error;
  // Symbolic links and ".." are resolved first, so the comparison below is between real places and
  // not between spellings.
  const auto fileCanonical = std::filesystem::weakly_canonical(*filePath, error);
  const auto folderCanonical = std::filesystem::weakly_canonical(*folderPath, error);
  if (error) return false;
  const auto relative = fileCanonical.lexically_relative(folderCanonical);
  // With the folder /a/b, the file /a/b/c.html gives "c.html" and is loaded, while /a/bc/x.html
  // gives "../bc/x.html" and is refused. A plain comparison of prefixes would let the second one
  // through.
  if (relative.empty() || *relative.begin() == "..") return false;
  if (restoredLoadStarting) {
    // The check has been passed, so true is returned although the load is yet to come. True means
    // that the file was accepted, not that it has loaded.
    holdLoad([this, file, readAccessFolder] { loadFile(file, readAccessFolder); });
    return true;
  }
  endHungProcessFor("a file");
  setError(std::nullopt);
  forgetRequestedLoad();
  // A file belongs to no site, so the agent of the site shown before is dropped and the general
  // one applies.
  siteUserAgent.reset();
  applyUserAgent();
  loadAsked = true;
  unstartedNavigation = [this, file, readAccessFolder] { loadFile(file, readAccessFolder); };
  webkit_web_view_load_uri(view.get(), file.string().c_str());
  return true;
}

void WebPageModel::reload() {
  if (destroyed) return;
  // A load that failed before committing left the view on the page before it
  // (or on none), and a page whose process was ended shows none: reloading
  // means loading that address again.
  if (loadError_ && loadError_->address && loadError_->address != currentURL_) {
    load(*loadError_->address);
    return;
  }
  // A hung page's address loads afresh in a new process: the engine's reload
  // has no process to ask once the hung one is ended.
  const auto shown = currentURL_;
  if (!responsive && shown) return load(*shown);
  endHungProcessFor("a reload");
  // Set after the process has been dealt with and before the engine is asked, so the commit that
  // follows is not recorded as a visit.
  committingReload = true;
  setError(std::nullopt);
  forgetRequestedLoad();
  dropHeldNavigation();
  // Asks for the site's settings again, so a preference changed since the page loaded takes effect
  // with the reload.
  if (shown) prepareNavigationTo(*shown);
  unstartedNavigation = [this] { reload(); };
  webkit_web_view_reload(view.get());
}

void WebPageModel::stop() {
  if (destroyed) return;
  if (!responsive) return endHungProcess();
  // Read before abandonNavigation forgets the request. A request is forgotten at its commit, so
  // this is true just while the asked page has not appeared yet; stopping a page that is already
  // showing sends no loadStopped.
  const bool stopsUncommittedLoad = isLoading_ && requested.has_value();
  abandonNavigation();
  webkit_web_view_stop_loading(view.get());
  endLoadingNow();
  if (stopsUncommittedLoad) events_.loadStopped.emit();
}

// A load stuck before its first byte may not report its end after a stop.
void WebPageModel::endLoadingNow() {
  // Whatever the engine reports later finds the stored value already false, so the end of loading
  // is announced once.
  if (!isLoading_) return;
  isLoading_ = false;
  events_.loadingChanged.emit();
  events_.changed.emit();
}

void WebPageModel::goBack() {
  if (destroyed) return;
  // The page before a failed load is still what the view holds: going back
  // to it is taking the failure away, not a step in the engine's history.
  if (showsUncommittedFailure() && currentURL_) {
    // Forward tries the failed address again.
    failedAhead = requested ? *requested : WebURLRequest{*loadError_->address, {}, std::nullopt, {}};
    forgetRequestedLoad();
    setError(std::nullopt);
    // The engine's list has not changed, but canGoForward now answers true and canGoBack may
    // answer differently, so listeners are told.
    events_.backForwardChanged.emit();
    events_.changed.emit();
    return;
  }
  navigateInHistory(false);
}

void WebPageModel::goForward() {
  if (destroyed) return;
  // Moved into a local before loading, because load resets failedAhead while it would still be
  // reading from it.
  if (auto again = std::exchange(failedAhead, std::nullopt)) return load(*again);
  navigateInHistory(true);
}

// One step in the engine's own history; goBack and goForward have dealt with failed loads before
// calling it. During a restore the step is counted and taken later.
void WebPageModel::navigateInHistory(bool forward) {
  if (destroyed) return;
  if (restoredLoadStarting) return holdHistoryStep(forward);
  if (!(forward ? canGoForward() : canGoBack())) return;
  endHungProcessFor(forward ? "Forward" : "Back");
  forgetRequestedLoad();
  unstartedNavigation = [this, forward] { navigateInHistory(forward); };
  // Cover the view with its current look until the other page has loaded.
  const int startRevision = revision;
  // The picture arrives later, perhaps after the page has been torn down, so the token is checked
  // before any member is touched.
  scripts_->snapshot(WebSnapshotRegion::visible,
                     [this, alive = lifetime.weak(), startRevision](runtime::GObjectRef<GdkTexture> image) {
                       if (!alive.isAlive() || !image) return;
                       // Starting from revision 7, the picture is used just at revision 8 and
                       // while that document is still loading. At 7 the other page has not been
                       // committed, at 9 yet another one has, and once loading is over there is
                       // nothing left to cover.
                       if (revision != startRevision + 1 || !isLoading_) return; // already there
                       transitionSnapshot = image;
                       events_.navigationTransitionSnapshotChanged.emit();
                       events_.changed.emit();
                     });
  if (forward)
    webkit_web_view_go_forward(view.get());
  else
    webkit_web_view_go_back(view.get());
}

// Adds up steps asked while the restored entry is starting: Back, Back, Forward gives -1, -2, -1,
// and a single jump of -1 follows. A step past either end of the list is not counted. The step
// also replaces a held load, since the latest wish wins.
void WebPageModel::holdHistoryStep(bool forward) {
  heldLoad = nullptr;
  const int offset = heldHistoryOffset + (forward ? 1 : -1);
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view.get());
  if (offset == 0 || webkit_back_forward_list_get_nth_item(list, offset)) heldHistoryOffset = offset;
}

// The counterpart to holdHistoryStep: a load replaces the steps counted so far, so at most one of
// the two is waiting.
void WebPageModel::holdLoad(std::function<void()> asked) {
  heldHistoryOffset = 0;
  heldLoad = std::move(asked);
}

void WebPageModel::takeHeldNavigation() {
  // Cleared first, because the held function calls load or loadFile again and would otherwise be
  // held a second time.
  restoredLoadStarting = false;
  const int offset = std::exchange(heldHistoryOffset, 0);
  auto asked = std::exchange(heldLoad, nullptr);
  // Back and then Forward add up to 0, so there is nothing to do and the restored entry simply
  // loads.
  if (offset == 0 && !asked) return;
  // Not from inside the engine's signal.
  heldNavigation = runtime::runAfter(std::chrono::milliseconds(0), [this, offset, asked = std::move(asked)] {
    if (asked) return asked();
    WebKitBackForwardListItem* item =
        webkit_back_forward_list_get_nth_item(webkit_web_view_get_back_forward_list(view.get()), offset);
    // Looked up when the turn comes and not when the step was asked, so a list that has changed
    // since cannot leave a stale entry here.
    if (!item) return;
    forgetRequestedLoad();
    webkit_web_view_go_to_back_forward_list_item(view.get(), item);
  });
}

// Unlike takeHeldNavigation this discards what was waiting, and it also cancels a navigation
// already posted to the main loop.
void WebPageModel::dropHeldNavigation() {
  restoredLoadStarting = false;
  heldHistoryOffset = 0;
  heldLoad = nullptr;
  heldNavigation.cancel();
}

void WebPageModel::armLoadTimeout(std::optional<std::chrono::milliseconds> timeout) {
  // A new load replaces the timeout of the one before, even if it brings none itself.
  cancelLoadTimeout();
  if (!timeout) return;
  constexpr std::chrono::milliseconds shortestLoadTimeout{1};
  // A timeout of zero or less becomes 1 ms, so it runs out on a later turn and not while the load
  // is being asked for.
  loadTimeout = runtime::runAfter(std::max(shortestLoadTimeout, *timeout), [this] {
    if (!isLoading_) return;
    auto requested = urlFromEngine(webkit_web_view_get_uri(view.get())); // before the stop puts it back
    // Forgotten before the stop, so the engine's report about the stopped attempt cannot start a
    // retry. A stop is normally reported as cancelled, which yields no error, so the timed-out
    // error is set after it. The local requested hides the member of the same name here.
    forgetRequestedLoad();
    webkit_web_view_stop_loading(view.get());
    setError(WebPageLoadError{WebPageErrorKind::timedOut, "The request timed out.", std::move(requested)});
    endLoadingNow();
  });
}

void WebPageModel::cancelLoadTimeout() { loadTimeout.cancel(); }

// ---- settings for later loads -------------------------------------------

void WebPageModel::rebuildUserContent() {
  // The manager is emptied and filled again from the stored settings, so each setter just changes
  // its member and calls this. Whatever is to survive must be added below, since scripts put into
  // the manager elsewhere are removed too. New scripts reach documents loaded from now on.
  WebKitUserContentManager* manager = userContent.get();
  webkit_user_content_manager_remove_all_scripts(manager);
  webkit_user_content_manager_remove_all_style_sheets(manager);
  auto addScript = [&](const std::string& source, WebKitUserScriptInjectionTime time,
                       WebKitUserContentInjectedFrames frames) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), frames, time, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  };
  addScript(pageResource("scroll-reporter.js"), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  if (controllerInput) controllerInput->addScript(manager);
  if (acceleration != 100) {
    // The resource is a function expression, and the text added to it calls it: 150 gives "(150);"
    // at the end. At 100 percent nothing is injected.
    addScript(pageResource("acceleration.js") + "(" + std::to_string(acceleration) + ");",
              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  }
  // Needed just while rules are in force. That is why the rule setters rebuild when a filter first
  // arrives or the last one goes.
  if (contentFilter) {
    WebKitUserScript* script = webkit_user_script_new_for_world(
        pageResource("blocked-images.js").c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, scriptWorldName, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  for (const auto& source : startScripts)
    addScript(source, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  for (const auto& source : endScripts)
    addScript(source, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  remix_->addReplays(manager);
  // The removal above has already taken these out of the manager, so the list is emptied before
  // the new ones are recorded in it.
  sitePreferencesUserScripts.clear();
  addSitePreferencesScripts(manager);

  auto addStyleSheet = [&](const std::string& css) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(manager, sheet);
    webkit_user_style_sheet_unref(sheet);
  };
  if (customFontCSS) addStyleSheet(*customFontCSS);
  if (nightMode) addStyleSheet(pageResource("night-mode.css"));
  // find_ reports a change through userContentChanged, so this sheet comes and goes with the
  // highlighted query.
  if (find_->isShowingMatches()) addStyleSheet(pageResource("find-current-match.css"));
}

void WebPageModel::setContentBlockingRules(const std::optional<std::string>& ruleListJSON, bool reload) {
  // Wraps the text in a shared pointer for the overload below. There, a null pointer stands for
  // "no rules".
  setContentBlockingRules(ruleListJSON ? std::make_shared<const std::string>(*ruleListJSON) : nullptr, reload);
}

void WebPageModel::setContentBlockingRules(ContentRuleListStore::RuleText ruleListJSON, bool reload) {
  if (destroyed) return;
  // Counted up even when the rules are taken away, so a list still being compiled cannot bring
  // them back afterwards.
  const std::uint64_t generation = ++rulesGeneration;
  if (!ruleListJSON) {
    awaitingRules = false;
    const bool hadRules = static_cast<bool>(contentFilter);
    contentFilter.reset();
    webkit_user_content_manager_remove_all_filters(userContent.get());
    if (hadRules) rebuildUserContent(); // drops the script that hides refused images
    if (reload && loadAsked) this->reload();
    return;
  }
  awaitingRules = true;
  // The filter may come later, and until then the rules in force stay. The guard drops the answer
  // if the page has gone by that time.
  ContentRuleListStore::shared().filterFor(
      std::move(ruleListJSON),
      lifetime.guard([this, reload, generation](runtime::GObjectRef<WebKitUserContentFilter> filter) {
        applyPendingRules(std::move(filter), reload, generation);
      }));
}

void WebPageModel::applyPendingRules(runtime::GObjectRef<WebKitUserContentFilter> filter, bool reload,
                                     std::uint64_t generation) {
  // Example: list A is handed over as 1 and list B as 2 before A is ready. A arrives with 1 while
  // the counter stands at 2 and is dropped, in whichever order the two finish.
  if (generation != rulesGeneration) return; // newer rules were handed over meanwhile
  awaitingRules = false;
  if (!filter) {
    // Rules that do not compile leave the rules in force as they were.
    events_.contentRulesFailed.emit();
    return;
  }
  // The old filter goes just when the new one is in hand, so the page does not load anything
  // without rules in between.
  webkit_user_content_manager_remove_all_filters(userContent.get());
  webkit_user_content_manager_add_filter(userContent.get(), filter.get());
  const bool hadRules = static_cast<bool>(contentFilter);
  contentFilter = std::move(filter);
  if (!hadRules) rebuildUserContent(); // adds the script that hides refused images
  // A page that never loaded has nothing to reload: its first load gets the rules.
  if (reload && loadAsked) this->reload();
  events_.contentRulesApplied.emit();
}

void WebPageModel::setUserScripts(const std::vector<std::string>& documentStart,
                                  const std::vector<std::string>& documentEnd, bool reload) {
  if (destroyed) return;
  startScripts = documentStart;
  endScripts = documentEnd;
  // The page on show keeps the scripts it was loaded with; the new ones take effect with the
  // reload or the next document.
  rebuildUserContent();
  // A page that never loaded has nothing to reload: its first load gets the scripts.
  if (reload && loadAsked) this->reload();
}

void WebPageModel::setCustomUserAgent(const std::optional<std::string>& userAgent) {
  if (destroyed) return;
  userAgentOverride = userAgent;
  applyUserAgent();
}

void WebPageModel::refreshUserAgent() {
  if (destroyed) return;
  // Asks the listeners once more for the site on show. For other addresses the agent last found
  // stays. The new agent goes out with later requests; nothing is reloaded here.
  if (currentURL_ && isWebURL(*currentURL_)) siteUserAgent = events_.userAgentAsked.emit(*currentURL_);
  applyUserAgent();
}

void WebPageModel::setWebFontScale(int percent) {
  if (destroyed) return;
  fontScale = std::clamp(percent, minimumWebFontScale, maximumWebFontScale);
  // A size chosen by hand takes the place of the site's own on the page shown. The next navigation
  // asks for the site's preference again and may bring it back.
  siteFontScale = 0;
  webkit_web_view_set_zoom_level(view.get(), fontScale / 100.0);
}

void WebPageModel::addSitePreferencesScripts(WebKitUserContentManager* manager) {
  for (const auto& part : sitePreferences.parts) {
    std::vector<const char*> allow, block;
    for (const auto& pattern : part.allowList) allow.push_back(pattern.c_str());
    for (const auto& pattern : part.blockList) block.push_back(pattern.c_str());
    // The engine reads these lists up to a closing null. The pointers refer to the strings in
    // part, which must outlive the call below.
    allow.push_back(nullptr);
    block.push_back(nullptr);
    // An empty list is passed as null, which means no restriction. The array itself would hold
    // just the closing null.
    const char* const* allowList = part.allowList.empty() ? nullptr : allow.data();
    const char* const* blockList = part.blockList.empty() ? nullptr : block.data();
    WebKitUserScript* script =
        part.pageWorld ? webkit_user_script_new(part.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, allowList, blockList)
                       : webkit_user_script_new_for_world(part.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, scriptWorldName,
                                                          allowList, blockList);
    webkit_user_content_manager_add_script(manager, script);
    // The entry takes over the reference from the script's creation, so there is no unref here as
    // in rebuildUserContent. updateSitePreferencesScript needs these very objects to remove them
    // again.
    sitePreferencesUserScripts.emplace_back(script);
  }
}

void WebPageModel::setSitePreferencesScript(const WebSitePreferencesScript& script,
                                            const std::optional<std::string>& customFontData,
                                            const std::optional<std::string>& customFontMIMEType, bool reload) {
  if (destroyed) return;
  sitePreferences = script;
  customFontCSS.reset();
  // Missing or empty font data leaves the font style sheet out, and an earlier font is gone after
  // the rebuild.
  if (customFontData && !customFontData->empty()) {
    const std::string mime = customFontMIMEType.value_or("font/ttf");
    // Only a plain MIME token may enter the style sheet.
    const bool plain = std::all_of(mime.begin(), mime.end(), [](char c) {
      return g_ascii_isalnum(c) || c == '/' || c == '-' || c == '+' || c == '.';
    });
    // The doubled braces are fmt's way of writing one; single ones are places to fill in.
    customFontCSS = fmt::format("@font-face {{ font-family: \"TalvoCustomFont\"; src: url(\"data:{};base64,{}\"); }}",
                                plain ? mime : "font/ttf", foundation::base64Encode(*customFontData));
  }
  rebuildUserContent();
  if (reload && loadAsked) this->reload();
}

// A lighter path than setSitePreferencesScript: it swaps just these scripts and leaves the others
// and the style sheets alone, so the page can follow a changed preference without a reload.
void WebPageModel::updateSitePreferencesScript(const WebSitePreferencesScript& script) {
  if (destroyed || script == sitePreferences) return;
  sitePreferences = script;
  WebKitUserContentManager* manager = userContent.get();
  for (const auto& old : sitePreferencesUserScripts) webkit_user_content_manager_remove_script(manager, old.get());
  // Emptied after the removal and before the new scripts are added, so the list matches what the
  // manager holds.
  sitePreferencesUserScripts.clear();
  addSitePreferencesScripts(manager);
  // The display part updates its own style element, so running it again restyles the page.
  if (currentURL_) {
    // The scripts just added wait for the next document, so the display part for this host is also
    // run once in the page on show. It runs in the same script world as the injected copy unless
    // that part asks for the page's world.
    const auto& display = sitePreferences.displaySourceFor(currentURL_->lowercasedHost());
    webkit_web_view_evaluate_javascript(view.get(), display.c_str(), static_cast<gssize>(display.size()),
                                        scriptWorldName, nullptr, nullptr, nullptr, nullptr);
  }
}

void WebPageModel::setAccelerationPercent(int percent) {
  if (destroyed || percent == acceleration) return;
  acceleration = percent;
  // Acts on documents loaded later: the speed script runs at document start, and the page on show
  // is not reloaded.
  rebuildUserContent();
}

void WebPageModel::setNightModeEnabled(bool enabled) {
  if (destroyed || enabled == nightMode) return;
  nightMode = enabled;
  rebuildUserContent(); // user style sheets apply to the shown page at once
}

void WebPageModel::setPageInfo(std::string info) {
  // Scroll reports arrive often with the same text, and this keeps them from sending events each
  // time.
  if (info == pageInfo_) return;
  pageInfo_ = std::move(info);
  events_.pageInfoChanged.emit();
  events_.changed.emit();
}

// ---- the back-and-forward list kept across restarts ----------------------

namespace {

// The engine's serialised list, newest layout first: a version, the entries
// (each with its frame's state) and the current index. A frame's state holds
// the body a form sent (index 10) and its child frames (index 11).
constexpr const char* sessionStateTypes[] = {
    "(qa(s(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)mu)",
    "(qa(ts(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)mu)",
};
// The child at index 10 is found by counting: four strings (0 to 3), a string list (4), the
// optional bytes (5), two numbers (6, 7), a pair (8), a double (9), then the optional body (10)
// and the list of child frames (11). This type must match the frame part of both layouts above
// letter for letter, or no frame is recognised and the bodies stay in.
constexpr const char* frameStateType = "(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)";
constexpr gsize frameBodyIndex = 10;

using Variant = runtime::GObjectRef<GVariant>;

// The value with every form body left out (a sign-in form's body carries its
// password), rebuilt child by child; other values as they are.
GVariant* withoutFormBodies(GVariant* value) {
  // The caller gets a reference of its own on either path and has to release it. A plain value is
  // handed back as it is; containers are rebuilt. A variant counts as a container too, so child
  // frames packed in variants are opened and cleaned by the same recursion.
  if (!g_variant_is_container(value)) return g_variant_ref_sink(value);
  const bool frame = g_variant_is_of_type(value, G_VARIANT_TYPE(frameStateType));
  GVariantBuilder builder;
  g_variant_builder_init(&builder, g_variant_get_type(value));
  const gsize count = g_variant_n_children(value);
  for (gsize index = 0; index < count; ++index) {
    const auto child = Variant::adopt(g_variant_get_child_value(value, index));
    if (frame && index == frameBodyIndex) {
      // The body becomes an empty optional of the same type. Leaving the child out would change
      // the tuple's type, and the engine could no longer read it.
      g_variant_builder_add_value(
          &builder, g_variant_new_maybe(g_variant_type_element(g_variant_get_type(child.get())), nullptr));
    } else {
      const auto cleaned = Variant::adopt(withoutFormBodies(child.get()));
      g_variant_builder_add_value(&builder, cleaned.get()); // takes a reference of its own
    }
  }
  return g_variant_ref_sink(g_variant_builder_end(&builder));
}

// None when the bytes are in no layout this engine writes (or not in its
// normal form: damaged or not written by it).
std::optional<std::string> historyWithoutFormBodies(GBytes* bytes) {
  for (const char* type : sessionStateTypes) {
    // FALSE tells GLib not to take the bytes as well-formed, so damaged data gives default values
    // and no misreading. The normal-form test then rejects such data, as it should bytes of the
    // other layout, and the next type is tried.
    const auto state = Variant::adopt(g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(type), bytes, FALSE)));
    if (!g_variant_is_normal_form(state.get())) continue;
    const auto cleaned = Variant::adopt(withoutFormBodies(state.get()));
    // Serialised anew from the cleaned value, so the result shares nothing with the input bytes.
    const auto cleanedBytes = runtime::GObjectRef<GBytes>::adopt(g_variant_get_data_as_bytes(cleaned.get()));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(cleanedBytes.get(), &size));
    if (!data || size == 0) return std::nullopt;
    return std::string(data, size);
  }
  return std::nullopt;
}

} // namespace

std::optional<std::string> WebPageModel::sessionHistory() const {
  // Private pages give no history, so nothing of them can be written out for a restart.
  if (destroyed || !view || browsingMode.isPrivate()) return std::nullopt;
  const auto state =
      runtime::GObjectRef<WebKitWebViewSessionState>::adopt(webkit_web_view_get_session_state(view.get()));
  if (!state) return std::nullopt;
  const auto bytes = runtime::GObjectRef<GBytes>::adopt(webkit_web_view_session_state_serialize(state.get()));
  if (!bytes) return std::nullopt;
  return historyWithoutFormBodies(bytes.get());
}

bool WebPageModel::restoreSessionHistory(std::string_view bytes, const foundation::URL& url) {
  // Works just on a page that has not been asked to load anything, since restoring replaces the
  // view's list. On false the caller still has to load the address itself.
  if (destroyed || !view || loadAsked || bytes.empty()) return false;
  const auto stored = runtime::GObjectRef<GBytes>::adopt(g_bytes_new(bytes.data(), bytes.size()));
  // Stored bytes are checked and cleaned on the way in as well, so a history saved with form
  // bodies loses them, and a damaged one is turned away before the engine sees it.
  const auto checked = historyWithoutFormBodies(stored.get());
  if (!checked) return false;
  const auto data = runtime::GObjectRef<GBytes>::adopt(g_bytes_new(checked->data(), checked->size()));
  const auto state =
      runtime::GObjectRef<WebKitWebViewSessionState>::adopt(webkit_web_view_session_state_new(data.get()));
  if (!state) return false;
  webkit_web_view_restore_session_state(view.get(), state.get());
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view.get());
  WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list);
  const char* uri = current ? webkit_back_forward_list_item_get_uri(current) : nullptr;
  // The list's current entry must be the address the tab is to show. If it is another one, no load
  // is started here.
  if (!uri || foundation::URL::parse(uri) != url) return false;
  loadAsked = true;
  setError(std::nullopt);
  // The site's agent, script setting and text size are applied before the entry's request goes
  // out.
  prepareNavigationTo(url);
  webkit_web_view_go_to_back_forward_list_item(view.get(), current);
  // From here until the load starts, fails or loses its process, new loads and history steps are
  // held. Sent now, they would collide with the entry the engine is still starting.
  restoredLoadStarting = true;
  return true;
}

} // namespace nembra
