/*
 * Builds the panel once and renews its changing parts in render. The constructor wires the close
 * button and Escape to the same dismiss callback and ends with a first render; later ones follow a
 * language change or a new colour scheme. Each render sets colours and texts, asks for the page
 * anew and hands it to the web view, which loads it only if the text differs.
 */
#include "app/legal/TalvoLegalDocumentView.h"

#include "app/style/KeyShortcuts.h"

#include <fmt/format.h>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "language/LocaleIdentifier.h"
#include "palvik/Tooltip.h"

// A 1000 × 700 area gives 820 × 668; a 20 × 20 area gives 1 × 1, since the lower bound keeps the
// size positive.
PanelSize legalPanelSize(int areaWidth, int areaHeight) {
  return PanelSize{std::min(std::max(areaWidth - 32, 1), 820), std::min(std::max(areaHeight - 32, 1), 760)};
}

// panelLayer is declared after panel, so the panel exists when the layer receives it. dismiss is
// called unchecked and must not be empty; openURL may be.
TalvoLegalDocumentView::TalvoLegalDocumentView(TalvoLegalDocument document, std::function<void()> dismissAction,
                                               palvik::ColorScheme colorScheme, OpenURLAction open)
    : shownDocument(document), dismiss(std::move(dismissAction)), scheme(colorScheme), openURL(std::move(open)),
      panelLayer(panel, legalPanelSize, palvik::Rgba{0, 0, 0, 0.55}) {
  set_hexpand(true);
  set_vexpand(true);
  append(panelLayer);

  panel.set_name("legal-panel");
  panel.add_css_class("talvo-legal-panel");
  header.set_size_request(-1, 64);
  header.set_margin_start(22);
  header.set_margin_end(12);
  title.set_hexpand(true);
  title.set_xalign(0);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  title.add_css_class("talvo-legal-title");
  close.set_child(closeIcon);
  close.set_size_request(44, 44);
  close.set_valign(Gtk::Align::CENTER);
  close.add_css_class("talvo-legal-close");
  close.set_name("legal.close");
  closeIcon.set_halign(Gtk::Align::CENTER);
  closeIcon.set_valign(Gtk::Align::CENTER);
  close.signal_clicked().connect([this] { dismiss(); });
  header.append(title);
  header.append(close);
  panel.append(header);
  panel.append(web.widget());
  setAccessibleModal(panel, true);

  dismissOnEscape(*this, [this] { dismiss(); });

  languageConnection = AppLanguage::signalChanged().connect([this] { render(); });
  // The language signal can fire after this widget is destroyed, so its connection, whose handler
  // uses the view, is dropped here.
  signal_destroy().connect([this] { languageConnection.reset(); });
  render();
}

void TalvoLegalDocumentView::setColorScheme(palvik::ColorScheme next) {
  if (next == scheme) return;
  // The theme word is part of the page text, so a changed scheme can make render reload the page
  // as well as restyle the panel.
  scheme = next;
  render();
}

void TalvoLegalDocumentView::render() {
  const bool dark = scheme == palvik::ColorScheme::dark;
  const std::string titleColor = dark ? "rgb(255,255,255)" : "rgb(23,32,42)";
  const std::string panelColor = dark ? "rgb(37,45,48)" : "rgb(255,255,255)";
  const std::string closeColor = dark ? "rgb(54,65,69)" : "rgb(243,245,247)";
  applyWidgetCss(panel, fmt::format(".talvo-legal-panel {{ background-color: {1}; border-radius: 24px; }}\n"
                                    ".talvo-legal-title {{ color: {0}; font-size: 20px; font-weight: bold; }}\n"
                                    ".talvo-legal-close {{ background: {2}; border-radius: 9999px; border: none; "
                                    "box-shadow: none; padding: 0; min-width: 44px; min-height: 44px; color: {0}; }}\n",
                                    titleColor, panelColor, closeColor));
  // This sheet and the next repeat the title and button values of the panel's sheet, so a new size
  // or colour has to be set in both places.
  applyWidgetCss(title, fmt::format("label {{ color: {}; font-size: 20px; font-weight: bold; }}", titleColor));
  applyWidgetCss(close, fmt::format("button {{ background: {1}; border-radius: 9999px; border: none; box-shadow: none; "
                                    "padding: 0; min-width: 44px; min-height: 44px; color: {0}; }}",
                                    titleColor, closeColor));

  title.set_text(AppLanguage::localized(titleKey(shownDocument)));
  const std::string closeLabel = AppLanguage::localized("legal.close");
  palvik::setTooltip(close, closeLabel);
  setAccessibleLabel(close, closeLabel);

  const std::string html =
      documentHTML(shownDocument, AppLanguage::storedTag(), AppLanguage::systemPreferredLanguages(), scheme,
                   currentLocaleIdentifier(LocaleEnvironment::current()));
  // The web view calls this for mail links only; without an openURL they do nothing.
  web.update(html, documentTextScale(currentDynamicTypeSize()), [this](const std::string& url) {
    if (openURL) openURL(url, [](bool) {});
  });
}
