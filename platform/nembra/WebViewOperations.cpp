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

WebKitNavigationAction* navigationOfDecision(WebKitPolicyDecision* decision) {
  if (!WEBKIT_IS_NAVIGATION_POLICY_DECISION(decision)) return nullptr;
  return webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
}

void useDecision(WebKitPolicyDecision* decision) { webkit_policy_decision_use(decision); }

void ignoreDecision(WebKitPolicyDecision* decision) { webkit_policy_decision_ignore(decision); }

std::optional<foundation::URL> viewAddress(WebKitWebView* view) {
  return view ? urlFromEngine(webkit_web_view_get_uri(view)) : std::nullopt;
}

std::optional<std::string> viewUserAgent(WebKitWebView* view) {
  WebKitSettings* settings = view ? webkit_web_view_get_settings(view) : nullptr;
  const char* agent = settings ? webkit_settings_get_user_agent(settings) : nullptr;
  if (!agent || !*agent) return std::nullopt;
  return std::string(agent);
}

double viewZoom(WebKitWebView* view) { return view ? webkit_web_view_get_zoom_level(view) : 1.0; }

void runEditingCommand(WebKitWebView* view, const char* command) {
  if (view) webkit_web_view_execute_editing_command(view, command);
}

runtime::GObjectRef<WebKitDownload> downloadOnSessionOf(WebKitWebView* view, const foundation::URL& url) {
  return runtime::GObjectRef<WebKitDownload>::adopt(webkit_web_view_download_uri(view, url.string().c_str()));
}

} // namespace nembra
