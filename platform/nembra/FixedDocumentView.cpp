/*
 * Builds a WebKit view on an ephemeral session with page scripts off, and puts navigation
 * decisions to the owner's rule. The constructor connects the engine's decide-policy signal to the
 * static decidePolicy with this as its data, so the object must stay where it is until the
 * destructor cuts the connection.
 */
#include "nembra/FixedDocumentView.h"

namespace nembra {

FixedDocumentView::FixedDocumentView(NavigationRule navigationRule) : rule(std::move(navigationRule)) {
  session = runtime::GObjectRef<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
  const auto settings = runtime::GObjectRef<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  // The new view is floating: the reference held here sinks it.
  view = runtime::GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session.get(), "settings", settings.get(), nullptr))));
  // Zero alpha makes the view see-through wherever the document paints no background.
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view.get(), &clear);
  g_signal_connect(view.get(), "decide-policy", G_CALLBACK(decidePolicy), this);
  // The wrapper belongs to the GObject, which view keeps alive, so it is not deleted here.
  wrapper = Glib::wrap(GTK_WIDGET(view.get()));
}

// A container may still hold the widget after this object is gone; a later decision would then
// reach a dangling pointer.
FixedDocumentView::~FixedDocumentView() { g_signal_handlers_disconnect_by_data(view.get(), this); }

void FixedDocumentView::setZoom(double scale) { webkit_web_view_set_zoom_level(view.get(), scale); }

void FixedDocumentView::loadHTML(const std::string& html) {
  webkit_web_view_load_html(view.get(), html.c_str(), nullptr);
}

gboolean FixedDocumentView::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                         gpointer data) {
  // Other decisions, such as those on responses, are left to the engine's default by returning
  // FALSE.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* self = static_cast<FixedDocumentView*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const bool isLink = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // Without a rule everything goes on; a missing address reaches the rule as an empty string.
  if (self->rule && !self->rule(isLink, uri ? uri : "")) {
    webkit_policy_decision_ignore(decision);
  } else {
    webkit_policy_decision_use(decision);
  }
  return TRUE;
}

} // namespace nembra
