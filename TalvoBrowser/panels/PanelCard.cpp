#include "panels/PanelCard.h"

#include "app/panels/PanelLayer.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"

void framePanelCard(Gtk::Box& view, PanelLayer& layer, Gtk::Box& cardFrame, Gtk::Box& card, int shadowRoom,
                    const char* name, const char* cssClass) {
  view.set_hexpand(true);
  view.set_vexpand(true);
  view.add_css_class("talvo-panels-fade");
  view.append(layer);

  cardFrame.append(card);
  card.set_margin(shadowRoom);
  card.set_hexpand(true);
  card.set_vexpand(true);
  card.set_overflow(Gtk::Overflow::HIDDEN);
  card.set_name(name);
  card.add_css_class(cssClass);
  setAccessibleModal(card, true);
}

PanelCardFollowers::PanelCardFollowers(std::function<void()> applyTexts, std::function<void()> applyScheme)
    : language(AppLanguage::signalChanged().connect(std::move(applyTexts))),
      scheme(palvik::ColorSchemeMonitor::shared().signalChanged().connect(
          [applyScheme = std::move(applyScheme)](palvik::ColorScheme) { applyScheme(); })) {}

PanelCardFollowers::~PanelCardFollowers() = default;
