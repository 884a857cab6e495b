/*
 * Builds a card with a message naming the book and a Close button, laid on a dimmed layer; the
 * button and Escape run the same dismiss callback.
 */
#include "window/BrowserReaderPlaceholder.h"

#include <algorithm>

#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"

namespace {
constexpr int cardWidth = 420;
constexpr int cardHeight = 200;
constexpr int edgeMargin = 24;
} // namespace

BrowserReaderPlaceholder::BrowserReaderPlaceholder(std::string presentationID, const std::string& title,
                                                   std::function<void()> closeAction)
    : shownID(std::move(presentationID)), dismiss(std::move(closeAction)) {
  set_name("reader.placeholder");
  set_hexpand(true);
  set_vexpand(true);
  card.add_css_class("background");
  card.add_css_class("card");
  text.set_text(AppLanguage::localized("reader.placeholderCover", title));
  text.set_wrap(true);
  text.set_margin_top(28);
  text.set_margin_start(24);
  text.set_margin_end(24);
  close.set_name("reader.placeholder.close");
  close.set_label(AppLanguage::localized("common.close"));
  close.set_halign(Gtk::Align::CENTER);
  // The callback is called without a test, so the constructor must be given a non-empty function.
  close.signal_clicked().connect([this] { dismiss(); });
  card.append(text);
  card.append(close);
  // The layer refers to `card` and is declared after it, so it is destroyed while the card still
  // exists.
  layer = std::make_unique<PanelLayer>(
      card,
      [](int w, int h) {
        // A 400 by 300 window gives 352 by 200: the width is limited by the margins, the height by
        // the card. At a width of 40 the margins leave -8, which becomes 0.
        return PanelSize{std::max(0, std::min(w - 2 * edgeMargin, cardWidth)),
                         std::max(0, std::min(h - 2 * edgeMargin, cardHeight))};
      },
      palvik::Rgba{0, 0, 0, 0.6});
  append(*layer);
  dismissOnEscape(*this, [this] { dismiss(); });
}
