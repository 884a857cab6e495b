#include "app/legal/TalvoLegalWebView.h"

#include <glib.h>

TalvoLegalWebView::TalvoLegalWebView() {
  session = runtime::GObjectRef<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
  const auto settings = runtime::GObjectRef<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  // The new view is floating: the reference held here sinks it.
  view = runtime::GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session.get(), "settings", settings.get(), nullptr))));
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view.get(), &clear);
  gtk_widget_set_vexpand(GTK_WIDGET(view.get()), TRUE);
  gtk_widget_set_hexpand(GTK_WIDGET(view.get()), TRUE);
  gtk_widget_set_name(GTK_WIDGET(view.get()), "legal.document");
  g_signal_connect(view.get(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
  wrapper = Glib::wrap(GTK_WIDGET(view.get()));
}

TalvoLegalWebView::~TalvoLegalWebView() {
  g_signal_handlers_disconnect_by_data(view.get(), this);
  if (auto* parent = gtk_widget_get_parent(GTK_WIDGET(view.get()))) {
    if (GTK_IS_BOX(parent)) gtk_box_remove(GTK_BOX(parent), GTK_WIDGET(view.get()));
  }
}

void TalvoLegalWebView::update(const std::string& html, double textScale, OpenMailURL openMailURL) {
  openMail = std::move(openMailURL);
  webkit_web_view_set_zoom_level(view.get(), textScale);
  if (html == loaded) return;
  loaded = html;
  webkit_web_view_load_html(view.get(), loaded.c_str(), nullptr);
}

bool TalvoLegalWebView::decideNavigation(bool isLinkActivation, const std::string& url, const OpenMailURL& openMailURL) {
  if (!isLinkActivation) return true;
  const runtime::GLibText scheme(g_uri_parse_scheme(url.c_str()));
  const bool isMail = scheme && g_ascii_strcasecmp(scheme.get(), "mailto") == 0;
  if (isMail && openMailURL) openMailURL(url);
  return false;
}

gboolean TalvoLegalWebView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                           gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* self = static_cast<TalvoLegalWebView*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const bool isLink = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (decideNavigation(isLink, uri ? uri : "", self->openMail)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}
