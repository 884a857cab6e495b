#pragma once
// The browser window's root view. For now a minimal window body: it takes the
// URLs handed in from outside out of the window's queue once it is ready and
// shows the last web page among them; the full browser window replaces it.
#include <gtkmm.h>
#include <webkit/webkit.h>

#include "browser-model/BrowserIncomingURLQueue.h"

// Two-way access to the window's incoming-URL queue, which the window's scene
// view owns: the root view only takes URLs out of it, and `appended` tells it
// that the scene view put new ones in.
struct BrowserIncomingURLsBinding {
  ostrel::BrowserIncomingURLQueue& queue;
  sigc::signal<void()>& appended;
};

class BrowserRootView : public Gtk::Box {
public:
  explicit BrowserRootView(BrowserIncomingURLsBinding incomingURLs);
  ~BrowserRootView() override;

  // The address of the page shown, or "" before any.
  std::string shownURL() const { return shown; }

private:
  void takeIncomingURLs();
  void applyTexts();

  BrowserIncomingURLsBinding incomingURLs;
  bool isReady = false;
  std::string shown;
  Gtk::Label emptyLabel;
  WebKitNetworkSession* session = nullptr;
  WebKitWebView* webView = nullptr;
  sigc::connection appendedConnection;
  sigc::connection languageConnection;
};
