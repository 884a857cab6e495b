#pragma once
// A locked-down web view that shows a document handed to it as HTML: page
// scripts off, an ephemeral session of its own, no swipe back, and every
// navigation put to the owner's rule first (a refused one does not happen).
#include "runtime/GLibOwnership.h"

#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace nembra {

class FixedDocumentView {
public:
  // True lets the navigation go on; the address is as the document wrote it.
  using NavigationRule = std::function<bool(bool isLinkClick, const std::string& address)>;

  explicit FixedDocumentView(NavigationRule rule);
  ~FixedDocumentView();
  FixedDocumentView(const FixedDocumentView&) = delete;
  FixedDocumentView& operator=(const FixedDocumentView&) = delete;

  Gtk::Widget& widget() { return *wrapper; }
  WebKitWebView* webView() const { return view.get(); }

  void setZoom(double scale);
  void loadHTML(const std::string& html);

private:
  static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);

  NavigationRule rule;
  runtime::GObjectRef<WebKitNetworkSession> session;
  runtime::GObjectRef<WebKitWebView> view;
  Gtk::Widget* wrapper = nullptr;
};

} // namespace nembra
