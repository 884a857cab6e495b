#pragma once
// A locked-down web view for the legal pages: page scripts off, an ephemeral
// session of its own, every link click cancelled (mail links handed on).
#include <gtkmm.h>

#include <functional>
#include <string>

#include "nembra/FixedDocumentView.h"

class TalvoLegalWebView {
public:
  using OpenMailURL = std::function<void(const std::string& url)>;

  TalvoLegalWebView();
  ~TalvoLegalWebView();
  TalvoLegalWebView(const TalvoLegalWebView&) = delete;
  TalvoLegalWebView& operator=(const TalvoLegalWebView&) = delete;

  Gtk::Widget& widget() { return document.widget(); }
  WebKitWebView* webView() const { return document.webView(); }

  // Sets the zoom; reloads only when the page text differs from the loaded one
  // (so an empty page is never loaded).
  void update(const std::string& html, double textScale, OpenMailURL openMailURL);
  const std::string& loadedHTML() const { return loaded; }

  // The navigation decision: true to allow. Link activations are refused; a
  // "mailto" link (any case) is handed to openMailURL first.
  static bool decideNavigation(bool isLinkActivation, const std::string& url, const OpenMailURL& openMailURL);

private:
  nembra::FixedDocumentView document;
  std::string loaded;
  OpenMailURL openMail;
};
