#include "nembra/WebPageFind.h"

namespace nembra {

namespace {

constexpr guint findOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// Highlighting stops here; counting does not, so the counter stays true on long pages.
constexpr guint maximumHighlightedMatches = 1000;
constexpr guint uncountedLimit = G_MAXUINT;
// Clears the page's selection, so that a new query is searched from the top
// and its first match is match 1.
constexpr const char* clearSelectionCommand = "Unselect";

} // namespace

WebPageFind::WebPageFind(WebKitWebView* view, std::function<void()> userContentChanged)
    : view(view), userContentChanged(std::move(userContentChanged)) {
  WebKitFindController* finder = webkit_web_view_get_find_controller(view);
  g_signal_connect(finder, "counted-matches", G_CALLBACK(counted), this);
  g_signal_connect(finder, "found-text", G_CALLBACK(found), this);
  g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(failed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(processEnded), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), this);
}

void WebPageFind::counted(WebKitFindController*, guint count, gpointer data) {
  static_cast<WebPageFind*>(data)->requests.counted(count);
}
void WebPageFind::found(WebKitFindController*, guint count, gpointer data) {
  static_cast<WebPageFind*>(data)->requests.found(count);
}
void WebPageFind::failed(WebKitFindController*, gpointer data) { static_cast<WebPageFind*>(data)->requests.failed(); }

// Answers to what the ended process was asked will not come, and the engine
// drops find requests until a load starts a new one.
void WebPageFind::processEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* find = static_cast<WebPageFind*>(data);
  find->engineGone = true;
  find->requests.forget();
}

void WebPageFind::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<WebPageFind*>(data)->engineGone = false;
}

void WebPageFind::updateMatches(const std::string& newQuery, WebFindNavigation navigation,
                                std::function<void(WebFindMatchState)> completion) {
  // The engine answers nothing without a page to search.
  if (!view || newQuery.empty() || engineGone || !webkit_web_view_get_uri(view)) {
    clearMatches();
    completion(WebFindMatchState{0, 0});
    return;
  }
  WebKitFindController* finder = webkit_web_view_get_find_controller(view);
  if (navigation == WebFindNavigation::none || newQuery != query) {
    const bool wasFinding = !query.empty();
    query = newQuery;
    if (!wasFinding) userContentChanged(); // adds the current match's colour
    requests.beginSearch(std::move(completion));
    webkit_web_view_execute_editing_command(view, clearSelectionCommand);
    webkit_find_controller_count_matches(finder, newQuery.c_str(), findOptions, uncountedLimit);
    webkit_find_controller_search(finder, newQuery.c_str(), findOptions, maximumHighlightedMatches);
    return;
  }
  if (!requests.canStep()) {
    completion(requests.state());
    return;
  }
  requests.beginStep(navigation, std::move(completion));
  if (navigation == WebFindNavigation::next)
    webkit_find_controller_search_next(finder);
  else
    webkit_find_controller_search_previous(finder);
}

void WebPageFind::clearMatches() {
  requests.abandon();
  if (query.empty()) return;
  query.clear();
  if (!view) return;
  userContentChanged(); // drops the current match's colour
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view));
}

void WebPageFind::end() {
  requests.forget();
  if (!view) return;
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(view), this);
  g_signal_handlers_disconnect_by_data(view, this);
  view = nullptr;
}

} // namespace nembra
