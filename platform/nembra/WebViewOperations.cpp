/*
 * Wraps single WebKit calls in functions that speak the browser's own types, so callers get
 * optionals, plain enums and owned references. The functions keep no state between calls. Those
 * that read from a view, a widget or a navigation action accept null and answer with an empty or
 * neutral value.
 */
#include "nembra/WebViewOperations.h"

#include "nembra/UrlText.h"

namespace nembra {

std::optional<foundation::URL> navigationTarget(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  return request ? urlFromEngine(webkit_uri_request_get_uri(request)) : std::nullopt;
}

bool isLinkClick(WebKitNavigationAction* action) {
  return action && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
}

// The type check comes before the cast because a response decision is a different class without a
// navigation action. A null decision fails the check too and gives null. The action belongs to the
// decision, so callers must not release it.
WebKitNavigationAction* navigationOfDecision(WebKitPolicyDecision* decision) {
  if (!WEBKIT_IS_NAVIGATION_POLICY_DECISION(decision)) return nullptr;
  return webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
}

void useDecision(WebKitPolicyDecision* decision) { webkit_policy_decision_use(decision); }

void ignoreDecision(WebKitPolicyDecision* decision) { webkit_policy_decision_ignore(decision); }

PolicyDecisionKind policyDecisionKind(WebKitPolicyDecisionType type) {
  switch (type) {
  case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: return PolicyDecisionKind::newWindow;
  case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: return PolicyDecisionKind::response;
  // Kinds not named above count as plain navigations.
  default: return PolicyDecisionKind::navigation;
  }
}

bool isLoadStartOrRedirect(WebKitLoadEvent event) {
  return event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
}

bool isLoadCommitted(WebKitLoadEvent event) { return event == WEBKIT_LOAD_COMMITTED; }

// Both domain and code must match; a null error gives false.
bool isLoadInterruptedByPolicy(const GError* error) {
  return g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

std::optional<foundation::URL> viewAddress(WebKitWebView* view) {
  return view ? urlFromEngine(webkit_web_view_get_uri(view)) : std::nullopt;
}

std::optional<std::string> viewUserAgent(WebKitWebView* view) {
  WebKitSettings* settings = view ? webkit_web_view_get_settings(view) : nullptr;
  const char* agent = settings ? webkit_settings_get_user_agent(settings) : nullptr;
  // An empty string counts as no user agent, just like null.
  if (!agent || !*agent) return std::nullopt;
  return std::string(agent);
}

// Without a view the answer is 1, so scaling by it changes nothing.
double viewZoom(WebKitWebView* view) { return view ? webkit_web_view_get_zoom_level(view) : 1.0; }

WebKitWebView* enclosingWebView(GtkWidget* widget) {
  GtkWidget* view = widget ? gtk_widget_get_ancestor(widget, WEBKIT_TYPE_WEB_VIEW) : nullptr;
  return view ? WEBKIT_WEB_VIEW(view) : nullptr;
}

void runEditingCommand(WebKitWebView* view, EditingCommand command) {
  if (!view) return;
  // Set up front so that the name is valid on every path; the selectAll case relies on it.
  const char* name = WEBKIT_EDITING_COMMAND_SELECT_ALL;
  switch (command) {
  case EditingCommand::cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
  case EditingCommand::copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
  case EditingCommand::paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
  case EditingCommand::selectAll: break;
  }
  webkit_web_view_execute_editing_command(view, name);
}

// WebKit hands the caller a reference to the new download, so it is adopted without adding
// another, which would leak it. The view must not be null here.
runtime::GObjectRef<WebKitDownload> downloadOnSessionOf(WebKitWebView* view, const foundation::URL& url) {
  return runtime::GObjectRef<WebKitDownload>::adopt(webkit_web_view_download_uri(view, url.string().c_str()));
}

} // namespace nembra
