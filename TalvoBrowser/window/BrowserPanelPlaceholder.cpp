/*
 * Builds a dimmed layer around a small card whose Close button and Escape key both run the
 * caller's dismiss action, and rewrites its texts when the app language changes.
 */
#include "window/BrowserPanelPlaceholder.h"

#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"

BrowserPanelPlaceholder::BrowserPanelPlaceholder(std::function<void()> dismissAction)
    : dismiss(std::move(dismissAction)),
      layer(
          card,
          [](int w, int h) {
            // Keeps 18 pixels free on each side up to a cap of 420 by 180: 400 by 150 gives 364 by
            // 114, and a width of 20 gives 0, not -16.
            return PanelSize{std::max(0, std::min(w - 36, 420)), std::max(0, std::min(h - 36, 180))};
          },
          palvik::Rgba{0, 0, 0, 0.4}) {
  set_name("browser.panelPlaceholder");
  set_hexpand(true);
  set_vexpand(true);
  card.add_css_class("background");
  card.add_css_class("card");
  card.set_margin(0);
  message.set_wrap(true);
  message.set_margin_top(28);
  message.set_margin_start(24);
  message.set_margin_end(24);
  close.set_halign(Gtk::Align::CENTER);
  close.signal_clicked().connect([this] { dismiss(); });
  card.append(message);
  card.append(close);
  append(layer);
  dismissOnEscape(*this, [this] { dismiss(); });
  applyTexts();
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

BrowserPanelPlaceholder::~BrowserPanelPlaceholder() = default;

void BrowserPanelPlaceholder::applyTexts() {
  message.set_text(AppLanguage::localized("window.panel.unavailable"));
  close.set_label(AppLanguage::localized("common.close"));
}
