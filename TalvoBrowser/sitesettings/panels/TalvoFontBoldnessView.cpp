/*
 * Shows a slider for the bold weight and reports each new hundred through the save callback.
 * Slider input goes through moveTo, which rounds it, puts the slider on the rounded value, updates
 * the texts and then reports. The close button, footer button, backdrop and keys all meet in
 * requestDismiss, which saves nothing because each step was already reported. The view does not
 * remove itself; that is left to the dismiss callback. weight_ holds the current value and is set
 * before build, which gives it to the slider.
 */
#include "sitesettings/panels/TalvoFontBoldnessView.h"

#include <algorithm>
#include <cmath>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/Tooltip.h"
#include "sitesettings/panels/SiteSettingsPanelsStyle.h"

namespace {

constexpr struct {
  int sideInset = 16;
  int maximumWidth = 480;
  int maximumHeight = 300;
  int shadowRoom = 20;
} layout;

constexpr palvik::Rgba backdrop{0, 0, 0, 0.22};

} // namespace

PanelSize fontBoldnessCardSize(int areaWidth, int areaHeight) {
  // An area of 400 by 700 gives 368 by 300: the width loses 16 on each side and the height meets
  // its maximum.
  return PanelSize{std::min(std::max(areaWidth - 2 * layout.sideInset, 0), layout.maximumWidth),
                   std::min(std::max(areaHeight - 2 * layout.sideInset, 0), layout.maximumHeight)};
}

TalvoFontBoldnessView::TalvoFontBoldnessView(double, std::function<void(int)> save_, std::function<void()> dismiss_,
                                             double weight)
    : save(std::move(save_)), dismiss(std::move(dismiss_)),
      weight_(static_cast<int>(std::lround(std::clamp(std::isnan(weight) ? double(minimumWeight) : weight,
                                                      double(minimumWeight), double(maximumWeight))))),
      panelLayer(
          cardFrame,
          [](int width, int height) {
            const PanelSize size = fontBoldnessCardSize(width, height);
            // With no room for a card the size stays empty; adding the shadow room would otherwise
            // leave a 40-pixel frame around nothing.
            if (size.width == 0 || size.height == 0) return PanelSize{};
            return PanelSize{size.width + 2 * layout.shadowRoom, size.height + 2 * layout.shadowRoom};
          },
          backdrop) {
  installSiteSettingsPanelsStyle();
  build();
  applyTexts();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

TalvoFontBoldnessView::~TalvoFontBoldnessView() = default;

void TalvoFontBoldnessView::build() {
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("talvo-site-fade");
  set_name("boldFont.layer");
  append(panelLayer);

  frameCard(cardFrame, card, layout.shadowRoom, "boldFont.panel", {"talvo-site-card", "talvo-bold-card"});
  title.add_css_class("talvo-bold-title");
  close.set_name("boldFont.close");
  close.signal_clicked().connect([this] { requestDismiss(); });
  auto* content = &card.content();

  value.add_css_class("talvo-bold-value");
  value.set_xalign(0);
  value.set_name("boldFont.value");
  content->append(value);
  scale.set_adjustment(Gtk::Adjustment::create(weight_, minimumWeight, maximumWeight, weightStep, weightStep));
  scale.set_draw_value(false);
  scale.set_hexpand(true);
  scale.set_name("boldFont.slider");
  // The slider rests on the hundreds; each new resting value is reported.
  scale.signal_change_value().connect(
      [this](Gtk::ScrollType, double next) {
        moveTo(next);
        // True stops GTK's own handler, which would put the raw, unrounded value on the slider
        // after moveTo has set the stepped one.
        return true;
      },
      false);
  content->append(scale);

  card.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
  auto* footerRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  footerRow->set_margin(18);
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  footerRow->append(*space);
  footer.set_name("boldFont.done");
  footer.signal_clicked().connect([this] { requestDismiss(); });
  footerRow->append(footer);
  card.append(*footerRow);

  closeOnBackdropClick(panelLayer, *this, [this] { requestDismiss(); });
  // The keypad's Enter has a key value of its own, so it is listed beside Return.
  for (guint key : {GDK_KEY_Escape, GDK_KEY_Return, GDK_KEY_KP_Enter})
    addWindowKey(*this, key, [this] {
      requestDismiss();
      return true;
    });
}

void TalvoFontBoldnessView::moveTo(double next) {
  if (std::isnan(next)) return;
  const double clamped = std::clamp(next, double(minimumWeight), double(maximumWeight));
  // Counts steps from the minimum: 749 is 2.49 steps and gives 700, 750 is 2.5 steps, rounds up
  // and gives 800.
  const int stepped =
      minimumWeight + weightStep * static_cast<int>(std::lround((clamped - minimumWeight) / weightStep));
  // Set even when the weight stays the same, so the handle rests on the hundred. set_value does
  // not emit change-value, so this does not call moveTo again.
  scale.set_value(stepped);
  if (stepped == weight_) return;
  weight_ = stepped;
  applyTexts();
  // The local copy keeps the callable alive if the call leads to this view being destroyed, and no
  // member is used after it. requestDismiss does the same.
  if (auto report = save) report(stepped);
}

void TalvoFontBoldnessView::requestDismiss() {
  if (auto close = dismiss) close();
}

void TalvoFontBoldnessView::applyTexts() {
  title.set_text(AppLanguage::localized("toolbar.action.boldFont"));
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  footer.set_label(AppLanguage::localized("common.close"));
  value.set_text(AppLanguage::localized("boldFont.value", weight_));
  setAccessibleLabel(scale, AppLanguage::localized("toolbar.action.boldFont"));
  setAccessibleDescription(scale, countText(weight_, AppLanguage::currentTag()));
}
