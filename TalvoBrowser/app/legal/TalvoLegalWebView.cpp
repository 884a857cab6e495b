/*
 * Shows a legal page and rules on its navigation. update stores the mail handler, and the
 * document's navigation callback reads the stored one at each decision, so the latest one given
 * applies.
 */
#include "app/legal/TalvoLegalWebView.h"

#include <glib.h>

#include "runtime/GLibOwnership.h"

TalvoLegalWebView::TalvoLegalWebView()
    : document([this](bool isLinkClick, const std::string& address) {
        return decideNavigation(isLinkClick, address, openMail);
      }) {
  auto& web = document.widget();
  web.set_vexpand(true);
  web.set_hexpand(true);
  web.set_name("legal.document");
}

TalvoLegalWebView::~TalvoLegalWebView() {
  // The parent box has to let go of the web widget before the document member that provides it is
  // destroyed.
  GtkWidget* web = document.widget().gobj();
  if (auto* parent = gtk_widget_get_parent(web)) {
    if (GTK_IS_BOX(parent)) gtk_box_remove(GTK_BOX(parent), web);
  }
}

void TalvoLegalWebView::update(const std::string& html, double textScale, OpenMailURL openMailURL) {
  openMail = std::move(openMailURL);
  document.setZoom(textScale);
  // Zoom and handler are already renewed here, so a call with unchanged text still applies them.
  if (html == loaded) return;
  loaded = html;
  document.loadHTML(loaded);
}

bool TalvoLegalWebView::decideNavigation(bool isLinkActivation, const std::string& url,
                                         const OpenMailURL& openMailURL) {
  if (!isLinkActivation) return true;
  const runtime::GLibText scheme(g_uri_parse_scheme(url.c_str()));
  const bool isMail = scheme && g_ascii_strcasecmp(scheme.get(), "mailto") == 0;
  if (isMail && openMailURL) openMailURL(url);
  return false;
}
