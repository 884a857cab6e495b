#pragma once
// The legal-document panel: a dimmed layer with a panel holding the document's
// title, a close button and the page in a locked-down web view.
#include <gtkmm.h>

#include <functional>

#include "app/compat/OpenURL.h"
#include "app/icons/TalvoIcon.h"
#include "app/legal/TalvoLegalDocument.h"
#include "app/legal/TalvoLegalWebView.h"
#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"

// min(max(W − 32, 1), 820) × min(max(H − 32, 1), 760).
PanelSize legalPanelSize(int areaWidth, int areaHeight);

class TalvoLegalDocumentView : public Gtk::Box {
public:
  TalvoLegalDocumentView(TalvoLegalDocument document, std::function<void()> dismiss, palvik::ColorScheme colorScheme,
                         OpenURLAction openURL = openExternalURL);

  void setColorScheme(palvik::ColorScheme scheme);
  TalvoLegalDocument document() const { return shownDocument; }
  TalvoLegalWebView& webView() { return web; }
  PanelLayer& layer() { return panelLayer; }

private:
  void render();

  TalvoLegalDocument shownDocument;
  std::function<void()> dismiss;
  palvik::ColorScheme scheme;
  OpenURLAction openURL;

  Gtk::Box panel{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL};
  Gtk::Label title;
  Gtk::Button close;
  TalvoIcon closeIcon{TalvoIconAsset::close, 22};
  TalvoLegalWebView web;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
};
