#include "window/BrowserRootView.h"

#include "language/AppLanguage.h"

BrowserRootView::BrowserRootView(BrowserIncomingURLsBinding urls)
    : Gtk::Box(Gtk::Orientation::VERTICAL), incomingURLs(urls) {
  set_name("browser-root");
  set_hexpand(true);
  set_vexpand(true);
  emptyLabel.set_vexpand(true);
  emptyLabel.add_css_class("dim-label");
  append(emptyLabel);
  applyTexts();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  appendedConnection = incomingURLs.appended.connect([this] { takeIncomingURLs(); });
  // The window is ready once its first frame is laid out (nothing to restore yet).
  signal_map().connect([this] {
    if (isReady) return;
    isReady = true;
    takeIncomingURLs();
  });
}

BrowserRootView::~BrowserRootView() {
  appendedConnection.disconnect();
  languageConnection.disconnect();
  if (session) g_object_unref(session);
}

void BrowserRootView::applyTexts() { emptyLabel.set_text(AppLanguage::localized("window.placeholder.empty")); }

void BrowserRootView::takeIncomingURLs() {
  while (auto url = incomingURLs.queue.takeNext(isReady)) {
    auto page = ostrel::BrowserIncomingWebURL::validated(*url);
    if (!page) continue;
    if (!webView) {
      // Pages of this placeholder leave nothing behind: its own ephemeral session.
      session = webkit_network_session_new_ephemeral();
      webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
      gtk_widget_set_vexpand(GTK_WIDGET(webView), TRUE);
      gtk_widget_set_hexpand(GTK_WIDGET(webView), TRUE);
      emptyLabel.set_visible(false);
      gtk_box_append(gobj(), GTK_WIDGET(webView));
    }
    shown = page->string();
    webkit_web_view_load_uri(webView, shown.c_str());
  }
}
