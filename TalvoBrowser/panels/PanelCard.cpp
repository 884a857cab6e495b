/*
 * Builds the common frame of a panel card and ties the card's two refresh callbacks to the
 * language and colour-scheme signals.
 */
#include "panels/PanelCard.h"

#include "app/panels/PanelCard.h"
#include "app/panels/PanelLayer.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"

void framePanelCard(Gtk::Box& view, PanelLayer& layer, Gtk::Box& cardFrame, Gtk::Box& card, int shadowRoom,
                    const char* name, const char* cssClass) {
  view.set_hexpand(true);
  view.set_vexpand(true);
  view.add_css_class("talvo-panels-fade");
  view.append(layer);

  frameCard(cardFrame, card, shadowRoom, name, {cssClass});
}

// Neither callback runs here, so the card applies its texts and colours once itself. The lambda
// drops the scheme argument; applyScheme has to look up the current one.
PanelCardFollowers::PanelCardFollowers(std::function<void()> applyTexts, std::function<void()> applyScheme)
    : language(AppLanguage::signalChanged().connect(std::move(applyTexts))),
      scheme(palvik::ColorSchemeMonitor::shared().signalChanged().connect(
          [applyScheme = std::move(applyScheme)](palvik::ColorScheme) { applyScheme(); })) {}

PanelCardFollowers::~PanelCardFollowers() = default;
