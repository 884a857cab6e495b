// What a page does on request: find, sign-in answers, snapshots, and reads
// and commands that run our own scripts in the page.
#include "nembra/PageResources.h"
#include "nembra/UrlText.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebPageScriptResults.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace nembra {

namespace {

// Turns a JSON object into the dictionary of named arguments that evaluateScript hands to the
// engine. Numbers go in as doubles, so a maximumLength of 500 arrives as 500.0. A null, array or
// object value leaves item null and is skipped without an error, so the script gets no argument of
// that name.
GVariant* argumentsVariant(const nlohmann::json& arguments) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  for (const auto& [name, value] : arguments.items()) {
    GVariant* item = nullptr;
    // The engine refuses boolean arguments; scripts test them for truth.
    if (value.is_boolean()) item = g_variant_new_int32(value.get<bool>() ? 1 : 0);
    else if (value.is_number()) item = g_variant_new_double(value.get<double>());
    else if (value.is_string()) item = g_variant_new_string(value.get<std::string>().c_str());
    // The builder takes over the floating item, so there is nothing to unref here.
    if (item) g_variant_builder_add(&builder, "{sv}", name.c_str(), item);
  }
  return g_variant_builder_end(&builder);
}

} // namespace

// ---- find in page --------------------------------------------------------

namespace {

// Counting and searching share these options, so the total and the highlighted matches follow the
// same rules. Wrapping lets a step past the last match go on from the first.
constexpr guint findOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// Highlighting stops here; counting does not, so the counter stays true on long pages.
constexpr guint maximumHighlightedMatches = 1000;
constexpr guint uncountedLimit = G_MAXUINT;
// Clears the page's selection, so that a new query is searched from the top
// and its first match is match 1.
constexpr const char* clearSelectionCommand = "Unselect";

} // namespace

// Routes the engine's find answers to findRequests, which updateFindMatches fills. The handlers
// get a bare this, so they must be disconnected before the page goes. handlerIDs receives ids from
// two objects here, the find controller and the view, and an id can be disconnected only on the
// object it was connected to.
void WebPageModel::connectFindController() {
  WebKitFindController* finder = webkit_web_view_get_find_controller(view.get());
  struct FindSignals {
    static void counted(WebKitFindController*, guint count, gpointer data) { static_cast<WebPageModel*>(data)->findRequests.counted(count); }
    static void found(WebKitFindController*, guint count, gpointer data) { static_cast<WebPageModel*>(data)->findRequests.found(count); }
    static void failed(WebKitFindController*, gpointer data) { static_cast<WebPageModel*>(data)->findRequests.failed(); }
    // Answers to what the ended process was asked will not come, and the
    // engine drops find requests until a load starts a new one.
    static void processEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
      auto* page = static_cast<WebPageModel*>(data);
      // From here until the next load starts, updateFindMatches answers 0 of 0 itself, as a
      // request to the engine would leave its completion waiting.
      page->findEngineGone = true;
      page->findRequests.forget();
    }
    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
      // The start of a load is enough; the later events of the same load change nothing here.
      if (event == WEBKIT_LOAD_STARTED) static_cast<WebPageModel*>(data)->findEngineGone = false;
    }
  };
  handlerIDs.push_back(g_signal_connect(finder, "counted-matches", G_CALLBACK(FindSignals::counted), this));
  handlerIDs.push_back(g_signal_connect(finder, "found-text", G_CALLBACK(FindSignals::found), this));
  handlerIDs.push_back(g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(FindSignals::failed), this));
  handlerIDs.push_back(g_signal_connect(view.get(), "web-process-terminated", G_CALLBACK(FindSignals::processEnded), this));
  handlerIDs.push_back(g_signal_connect(view.get(), "load-changed", G_CALLBACK(FindSignals::loadChanged), this));
}

// Either starts a search or steps within the current one. "cat" with none searches; "cat" with
// next then only steps; "cats" with next searches afresh, because the query differs from
// findQuery. Completion may run before this returns, when there is nothing to search or no step
// can be made.
void WebPageModel::updateFindMatches(const std::string& query, WebFindNavigation navigation,
                                     std::function<void(WebFindMatchState)> completion) {
  // The engine answers nothing without a page to search.
  if (destroyed || query.empty() || findEngineGone || !webkit_web_view_get_uri(view.get())) {
    // Old highlights and waiting requests go before the answer, so the caller's completion finds
    // the search already ended. An empty query is therefore also a way to end finding.
    clearFindMatches();
    completion(WebFindMatchState{0, 0});
    return;
  }
  WebKitFindController* finder = webkit_web_view_get_find_controller(view.get());
  // With none, even an unchanged query is searched and counted again.
  if (navigation == WebFindNavigation::none || query != findQuery) {
    // Must be read before findQuery is overwritten. Only the change from no query to some query
    // rebuilds the user content; going from "cat" to "cats" keeps what is there.
    const bool wasFinding = !findQuery.empty();
    findQuery = query;
    if (!wasFinding) rebuildUserContent(); // adds the current match's colour
    // The request is registered before the engine is asked, so that its answers have a request to
    // go to.
    findRequests.beginSearch(std::move(completion));
    webkit_web_view_execute_editing_command(view.get(), clearSelectionCommand);
    // Two separate questions: this one gives the total, the search below selects and highlights.
    // With 2,500 matches the count can reach 2,500 while highlighting is limited to 1,000.
    webkit_find_controller_count_matches(finder, query.c_str(), findOptions, uncountedLimit);
    webkit_find_controller_search(finder, query.c_str(), findOptions, maximumHighlightedMatches);
    return;
  }
  // Without a step to make, the caller still gets an answer: the state as it stands.
  if (!findRequests.canStep()) {
    completion(findRequests.state());
    return;
  }
  findRequests.beginStep(navigation, std::move(completion));
  // Stepping passes no query: the engine goes on with the text and options of its last search,
  // which is why a changed query must take the branch above.
  if (navigation == WebFindNavigation::next) webkit_find_controller_search_next(finder);
  else webkit_find_controller_search_previous(finder);
}

void WebPageModel::clearFindMatches() {
  // Runs even with no query set, so requests still waiting are dropped in every case.
  findRequests.abandon();
  if (findQuery.empty()) return;
  // Emptied before the rebuild, which takes no argument and can learn only from the page's state
  // that finding has ended. It is also emptied for a destroyed page, where the engine is no longer
  // called.
  findQuery.clear();
  if (destroyed || !view) return;
  rebuildUserContent(); // drops the current match's colour
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view.get()));
}

// ---- HTTP sign-in --------------------------------------------------------

std::vector<WebHTTPAuthenticationRequest> WebPageModel::pendingHTTPAuthentications() const {
  std::vector<WebHTTPAuthenticationRequest> requests;
  // Callers get copies and answer by the request's id; the engine's own request object stays in
  // authentications.
  for (const auto& pending : authentications) requests.push_back(pending.request);
  return requests;
}

void WebPageModel::cancelHTTPAuthentication(const foundation::UUID& requestID) {
  auto found = std::find_if(authentications.begin(), authentications.end(),
                            [&](const PendingAuthentication& entry) { return entry.request.id == requestID; });
  // An id that is unknown or already answered is ignored, so a second answer does nothing.
  if (found == authentications.end()) return;
  // Moved out because erase destroys the entry; the local keeps the engine's request usable for
  // the calls below.
  auto pending = std::move(*found);
  authentications.erase(found);
  // Disconnected first, so that the cancel made here cannot run the handler meant for cancels from
  // the engine.
  g_signal_handler_disconnect(pending.engineRequest.get(), pending.cancelledHandler);
  webkit_authentication_request_cancel(pending.engineRequest.get());
}

void WebPageModel::submitHTTPAuthentication(const foundation::UUID& requestID, const std::string& username,
                                            const std::string& password) {
  auto found = std::find_if(authentications.begin(), authentications.end(),
                            [&](const PendingAuthentication& entry) { return entry.request.id == requestID; });
  if (found == authentications.end()) return;
  auto pending = std::move(*found);
  authentications.erase(found);
  g_signal_handler_disconnect(pending.engineRequest.get(), pending.cancelledHandler);
  // Session persistence lets the engine reuse the credential while the session lasts, without
  // storing it permanently.
  WebKitCredential* credential =
      webkit_credential_new(username.c_str(), password.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
  webkit_authentication_request_authenticate(pending.engineRequest.get(), credential);
  // The engine does not take over the credential passed to it, so it is freed here.
  webkit_credential_free(credential);
}

// ---- scripts in the page -------------------------------------------------

void WebPageModel::evaluateScript(const std::string& functionBody, const nlohmann::json& arguments,
                                  std::function<void(std::optional<nlohmann::json>)> completion) {
  // A destroyed page answers at once, before this returns; otherwise the answer comes later from
  // the main loop. Callers must cope with both orders.
  if (destroyed) {
    completion(std::nullopt);
    return;
  }
  using Completion = std::function<void(std::optional<nlohmann::json>)>;
  // The text runs as the body of an async function, so it must return its result, and a promise is
  // awaited. It runs in the world named by scriptWorldName, apart from the globals of the page's
  // own scripts.
  webkit_web_view_call_async_javascript_function(
      view.get(), functionBody.c_str(), static_cast<gssize>(functionBody.size()), argumentsVariant(arguments),
      scriptWorldName, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the completion allocated below for the C callback, so it is freed on every
        // way out.
        std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
        const auto value = runtime::GObjectRef<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        // Null means the call failed, for example because the script threw. The error's detail is
        // not asked for; the caller sees only nullopt.
        if (!value) {
          (*completion)(std::nullopt);
          return;
        }
        // Keeps two outcomes apart: a script that returned undefined or null gives a JSON null,
        // while a failed call gives nullopt.
        std::optional<nlohmann::json> json = nlohmann::json(nullptr);
        if (!jsc_value_is_undefined(value.get()) && !jsc_value_is_null(value.get())) {
          const runtime::GLibText text(jsc_value_to_json(value.get(), 0));
          if (text) json = scriptresults::fromJSONText(text.view());
        }
        (*completion)(std::move(json));
      },
      new Completion(std::move(completion)));
}

void WebPageModel::runResourceScript(const char* resource, const nlohmann::json& arguments,
                                     std::function<void(std::optional<nlohmann::json>)> completion) {
  evaluateScript(pageResource(resource), arguments, std::move(completion));
}

void WebPageModel::visibleText(int maximumLength, std::function<void(std::string)> completion) {
  // A negative limit becomes 0, so -5 reaches the script as 0.
  runResourceScript("visible-text.js", {{"maximumLength", std::max(0, maximumLength)}},
                    [completion = std::move(completion)](std::optional<nlohmann::json> result) {
                      completion(scriptresults::visibleText(result));
                    });
}

void WebPageModel::aiPageSnapshot(int maximumTextLength, int maximumLinkCount, int maximumHTMLLength,
                                  std::function<void(WebAIPageSnapshot)> completion) {
  runResourceScript("ai-page-snapshot.js",
                    {{"maximumTextLength", maximumTextLength},
                     {"maximumLinkCount", maximumLinkCount},
                     {"maximumHTMLLength", maximumHTMLLength}},
                    [completion = std::move(completion)](std::optional<nlohmann::json> result) {
                      completion(scriptresults::aiPageSnapshot(result));
                    });
}

void WebPageModel::epubDocumentSnapshot(int maximumCharacters,
                                        std::function<void(std::optional<WebEPUBDocumentSnapshot>)> completion) {
  // Copied when asked, since the page may have moved on by the time the script answers. Without an
  // address the script still runs, but the caller gets nullopt.
  auto pageURL = currentURL_;
  runResourceScript(
      "epub-snapshot.js", {{"maximumCharacters", maximumCharacters}},
      [pageURL, completion = std::move(completion)](std::optional<nlohmann::json> result) {
        completion(pageURL ? scriptresults::epubDocumentSnapshot(result, *pageURL) : std::nullopt);
      });
}

void WebPageModel::toggleReaderMode(std::function<void(WebReaderModeToggleResult)> completion) {
  runReaderToggle(false, std::move(completion));
}

void WebPageModel::toggleVerticalReaderMode(std::function<void(WebReaderModeToggleResult)> completion) {
  runReaderToggle(true, std::move(completion));
}

void WebPageModel::runReaderToggle(bool vertical, std::function<void(WebReaderModeToggleResult)> completion) {
  // A count, not a flag, because toggles can overlap: with two under way, the first to end leaves
  // 1. Listeners are told at once, before the script has answered.
  ++pendingReaderToggles;
  readingModesChanged.emit();
  changed.emit();
  // Marks the document the toggle was asked for. If revision is 4 now and 5 when the answer comes,
  // the mode flags stay untouched.
  const int startRevision = revision;
  runResourceScript("reader-mode.js", {{"vertical", vertical}},
                    [this, alive = lifetime.weak(), vertical, startRevision,
                     completion = std::move(completion)](auto result) {
                      const auto outcome = scriptresults::readerToggle(result);
                      // When the page is gone no member may be touched, but the caller is still
                      // owed its answer.
                      if (!alive.isAlive()) {
                        if (completion) completion(outcome);
                        return;
                      }
                      if (pendingReaderToggles > 0) --pendingReaderToggles;
                      // A toggle that ends after a navigation says nothing about the new document.
                      if (revision == startRevision) {
                        // At most one of the two modes is on: enabling with vertical true clears
                        // readerMode and sets verticalReaderMode. An outcome that is neither
                        // enabled nor disabled leaves both as they were.
                        if (outcome == WebReaderModeToggleResult::enabled) {
                          readerMode = !vertical;
                          verticalReaderMode = vertical;
                        } else if (outcome == WebReaderModeToggleResult::disabled) {
                          readerMode = false;
                          verticalReaderMode = false;
                        }
                      }
                      // Emitted whatever the outcome, as the pending count has changed. Completion
                      // comes last and so sees the new state.
                      readingModesChanged.emit();
                      changed.emit();
                      if (completion) completion(outcome);
                    });
}

void WebPageModel::toggleAudioOnlyMode() {
  const int startRevision = revision;
  runResourceScript("audio-only.js", nlohmann::json::object(),
                    lifetime.guard([this, startRevision](std::optional<nlohmann::json> on) {
    const auto wanted = scriptresults::audioOnly(on);
    // Listeners hear only of a real change: an answer for an earlier document, an unreadable one
    // or one equal to the present mode is dropped.
    if (revision != startRevision || !wanted || *wanted == audioOnly) return;
    audioOnly = *wanted;
    readingModesChanged.emit();
    changed.emit();
  }));
}

void WebPageModel::resetReadingModes() {
  // Read before the flags are cleared, so that a reset with no mode on emits no
  // readingModesChanged. pendingReaderToggles is left alone, since each running toggle lowers it
  // when it ends.
  const bool hadModes = readerMode || verticalReaderMode || audioOnly;
  readerMode = verticalReaderMode = audioOnly = false;
  if (hadModes) readingModesChanged.emit();
  setPageInfo({});
}

void WebPageModel::setPageInfo(std::string info) {
  // Repeated reports of the same position, such as "3/12" twice, stop here and emit nothing.
  if (info == pageInfo_) return;
  pageInfo_ = std::move(info);
  pageInfoChanged.emit();
  changed.emit();
}

// The four scroll commands share one script and differ only in the action. The empty lambda is
// needed: evaluateScript calls its completion unchecked, and an empty std::function would throw.
void WebPageModel::pageUp() { runResourceScript("scroll.js", {{"action", "pageUp"}}, [](auto) {}); }
void WebPageModel::pageDown() { runResourceScript("scroll.js", {{"action", "pageDown"}}, [](auto) {}); }
void WebPageModel::jumpToTop() { runResourceScript("scroll.js", {{"action", "top"}}, [](auto) {}); }
void WebPageModel::jumpToBottom() { runResourceScript("scroll.js", {{"action", "bottom"}}, [](auto) {}); }

void WebPageModel::contextMenuElement(double x, double y,
                                      std::function<void(std::optional<WebPageContextElement>)> completion) {
  runResourceScript("context-element.js", {{"x", x}, {"y", y}},
                    [completion = std::move(completion)](std::optional<nlohmann::json> result) {
                      completion(scriptresults::contextElement(result));
                    });
}

void WebPageModel::declaredIconData(std::size_t maximumByteCount,
                                    std::function<void(std::optional<std::string>)> completion) {
  // The engine keeps ownership of this texture, so it is not released here.
  GdkTexture* icon = view && !destroyed ? webkit_web_view_get_favicon(view.get()) : nullptr;
  if (!icon) {
    completion(std::nullopt);
    return;
  }
  const auto png = runtime::GObjectRef<GBytes>::adopt(gdk_texture_save_to_png_bytes(icon));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(png.get(), &size));
  std::optional<std::string> bytes;
  // The limit applies to the PNG made here, not to the file the site served. An icon over it is
  // refused whole: with a limit of 1,000, 1,000 bytes pass and 1,001 give nullopt.
  if (size > 0 && size <= maximumByteCount) bytes = std::string(data, size);
  completion(std::move(bytes));
}

void WebPageModel::declaredIconURLs(int maximumCount, std::function<void(std::vector<foundation::URL>)> completion) {
  runResourceScript("declared-icons.js", {{"maximumCount", maximumCount}},
                    [completion = std::move(completion)](std::optional<nlohmann::json> result) {
                      completion(scriptresults::declaredIcons(result));
                    });
}

void WebPageModel::snapshot(WebSnapshotRegion region, std::function<void(runtime::GObjectRef<GdkTexture>)> completion) {
  if (destroyed) {
    completion({});
    return;
  }
  using Completion = std::function<void(runtime::GObjectRef<GdkTexture>)>;
  webkit_web_view_get_snapshot(
      view.get(), region == WebSnapshotRegion::visible ? WEBKIT_SNAPSHOT_REGION_VISIBLE : WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT,
      WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
        // Null when the snapshot failed, so completion then gets an empty reference, just as for a
        // destroyed page. Otherwise the texture is ours and adopt takes it without another ref.
        GdkTexture* texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        (*completion)(runtime::GObjectRef<GdkTexture>::adopt(texture));
      },
      new Completion(std::move(completion)));
}

void WebPageModel::setContextMenuHandler(std::function<void(const WebPageContextElement&)> handler) {
  // After destruction a new handler is discarded and any earlier one cleared, so nothing it
  // captured is kept alive by the page.
  contextMenuHandler = destroyed ? nullptr : std::move(handler);
}

} // namespace nembra
