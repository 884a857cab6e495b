/*
 * Covers the window with a modal layer holding a spinner and one localized line, on a card that
 * shrinks to its content. It connects no click or key handler of its own, so whoever shows it has
 * to take it away.
 */
#include "export/epub/views/TalvoEPUBExportProgressView.h"

#include "app/style/Accessibility.h"
#include "export/epub/views/EPUBViewStyle.h"
#include "language/AppLanguage.h"

namespace {
constexpr double backdropOpacity = 0.38;
}

TalvoEPUBExportProgressView::TalvoEPUBExportProgressView() : Glib::ObjectBase("TalvoEPUBExportProgressView") {
  epubviews::installStyle(Gdk::Display::get_default());
  set_name("epub.export.progress");
  set_hexpand(true);
  set_vexpand(true);
  setAccessibleModal(*this, true);
  card.add_css_class("talvo-epub-progress");
  spinner.start();
  card.append(spinner);
  card.append(text);
  text.set_text(AppLanguage::localized("epub.saving"));
  panelLayer = std::make_unique<PanelLayer>(
      card,
      [this](int width, int height) {
        int minimum = 0, natural = 0, ignored = 0;
        // Width comes first, with -1 for no height limit, and must be saved in cardWidth before
        // the second call overwrites natural. A natural width of 220 in a window 180 wide gives
        // 180, and the height is then measured for 180.
        card.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        const int cardWidth = std::min(natural, width);
        card.measure(Gtk::Orientation::VERTICAL, cardWidth, minimum, natural, ignored, ignored);
        return PanelSize{cardWidth, std::min(natural, height)};
      },
      palvik::Rgba{0, 0, 0, backdropOpacity});
  append(*panelLayer);
  languageChanged =
      AppLanguage::signalChanged().connect([this] { text.set_text(AppLanguage::localized("epub.saving")); });
}

TalvoEPUBExportProgressView::~TalvoEPUBExportProgressView() = default;
