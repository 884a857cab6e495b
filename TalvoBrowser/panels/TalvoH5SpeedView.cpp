/*
 * Lets the user choose a page speed by preset button, typed number or slider, and reports each new
 * choice through updateSpeed. All three inputs end in select, which clamps the number, stores it
 * in selected and has refresh bring the controls into line. Setting a control can send its signal
 * again; the loop ends because select ignores a value that is already selected. The ways of
 * closing meet in requestDismiss, which leaves the actual closing to the owner's callback.
 */
#include "panels/TalvoH5SpeedView.h"

#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <cmath>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/Tooltip.h"
#include "panels/PanelCard.h"
#include "panels/PanelsStyle.h"
#include "sitesettings/H5SpeedSetting.h"

namespace {

// The card's shadow reaches this far; the layer keeps it inside its clip.
constexpr int shadowRoom = 26;

// A control's value without its fraction, kept inside what an integer holds.
std::int64_t wholePercent(double value) {
  // NaN would pass through the clamp unchanged and has no defined integer value, so it counts as
  // 0. The fraction is cut, not rounded: 12.9 gives 12.
  if (std::isnan(value)) return 0;
  return static_cast<std::int64_t>(std::trunc(std::clamp(value, -1e15, 1e15)));
}

} // namespace

PanelSize h5SpeedCardSize(int areaWidth, int areaHeight) {
  // Keeps 16 free on each side up to the largest size: an area of 1000 by 400 gives 520 by 368. An
  // area under 32 gives 0, never a negative size.
  return PanelSize{std::min(std::max(areaWidth - 32, 0), 520), std::min(std::max(areaHeight - 32, 0), 440)};
}

// The starting speed is clamped like any other, but updateSpeed is not told of it.
TalvoH5SpeedView::TalvoH5SpeedView(std::int64_t selectedSpeed, std::function<void(int)> updateSpeed_,
                                   std::function<void()> dismiss_)
    : selected(H5SpeedSetting::clampedPercent(selectedSpeed)), updateSpeed(std::move(updateSpeed_)),
      dismiss(std::move(dismiss_)), panelLayer(
                                        cardFrame,
                                        [](int width, int height) {
                                          const PanelSize card = h5SpeedCardSize(width, height);
                                          // The layer is given the size of the frame, not of the
                                          // card: a card 520 wide asks for 572.
                                          return PanelSize{card.width + 2 * shadowRoom, card.height + 2 * shadowRoom};
                                        },
                                        palvik::Rgba{0, 0, 0, 0.4}) {
  installPanelsStyle(Gdk::Display::get_default());
  // Has to come before refresh, which uses the button pointers stored here.
  build();
  applyScheme();
  applyTexts();
  refresh();
}

TalvoH5SpeedView::~TalvoH5SpeedView() = default;

void TalvoH5SpeedView::build() {
  framePanelCard(*this, panelLayer, cardFrame, card, shadowRoom, "h5Speed.panel", "talvo-h5-card");

  title.add_css_class("talvo-h5-title");
  close.add_css_class("talvo-h5-close");
  close.set_name("h5Speed.close");
  close.signal_clicked().connect([this] { requestDismiss(); });

  presetGrid.set_column_homogeneous(true);
  presetGrid.set_column_spacing(8);
  presetGrid.set_row_spacing(10);
  for (std::size_t i = 0; i < presets.size(); ++i) {
    auto* button =
        Gtk::make_managed<Gtk::Button>(languageDigits(H5SpeedSetting::label(presets[i]), AppLanguage::currentTag()));
    button->add_css_class("talvo-h5-preset");
    button->set_hexpand(true);
    button->set_size_request(10, -1);
    button->set_name("h5Speed.preset." + std::to_string(presets[i]));
    const int preset = presets[i];
    button->signal_clicked().connect([this, preset] { select(preset); });
    // Four to a row: the sixth preset, i = 5, lands in column 1 of row 1, both counted from 0.
    presetGrid.attach(*button, static_cast<int>(i % 4), static_cast<int>(i / 4));
    presetButtons[i] = button;
  }
  content.append(presetGrid);

  value.add_css_class("talvo-h5-value");
  value.set_name("h5-speed-value");
  value.set_hexpand(true);
  value.set_xalign(0);
  stepperRow.append(value);
  // The stepper also takes a typed percent; whatever it yields goes through select.
  spin.set_adjustment(Gtk::Adjustment::create(selected, H5SpeedSetting::minimumPercent, H5SpeedSetting::maximumPercent,
                                              H5SpeedSetting::step, H5SpeedSetting::step * 10));
  spin.set_digits(0);
  spin.set_numeric(true);
  spin.set_valign(Gtk::Align::CENTER);
  spin.set_name("h5Speed.stepper");
  spin.signal_value_changed().connect([this] {
    select(wholePercent(spin.get_value()));
    // Needed when select changes nothing: if the typed number clamps to the speed already
    // selected, refresh does not run and the field would keep what was typed. The signal this
    // sends again finds equal values and stops.
    if (spin.get_value() != selected) spin.set_value(selected);
  });
  stepperRow.append(spin);
  content.append(stepperRow);

  scale.set_adjustment(Gtk::Adjustment::create(selected, H5SpeedSetting::minimumPercent, H5SpeedSetting::maximumPercent,
                                               H5SpeedSetting::step, H5SpeedSetting::step * 10));
  scale.set_draw_value(false);
  scale.set_hexpand(true);
  scale.set_name("h5Speed.slider");
  // Every value the slider moves to while dragged is selected at once; the
  // slider then sits on the selected step.
  scale.signal_change_value().connect(
      [this](Gtk::ScrollType, double next) {
        // The handler runs before the slider's own and returns true, so the raw position is never
        // applied. Calling set_value does not emit change_value, so this does not call itself.
        select(wholePercent(next));
        scale.set_value(selected);
        return true;
      },
      false);
  content.append(scale);

  card.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
  footerRow.set_margin(18);
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  footerRow.append(*space);
  footer.set_name("h5Speed.done");
  footer.signal_clicked().connect([this] { requestDismiss(); });
  footerRow.append(footer);
  card.append(footerRow);

  // A single click on the dimmed area closes the panel; the layer claims the
  // press, so this runs in the capture phase and waits for the main loop.
  auto backdropClick = Gtk::GestureClick::create();
  backdropClick->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  backdropClick->signal_pressed().connect([this](int presses, double x, double y) {
    // Works out the card's rectangle as centred in the layer: 520 in a width of 1000 spans 240 up
    // to 760. The room for the shadow is not part of it, so a click there closes the panel.
    const PanelSize cardSize = h5SpeedCardSize(panelLayer.get_width(), panelLayer.get_height());
    const double left = (panelLayer.get_width() - cardSize.width) / 2;
    const double top = (panelLayer.get_height() - cardSize.height) / 2;
    const bool onCard = x >= left && x < left + cardSize.width && y >= top && y < top + cardSize.height;
    if (presses != 1 || onCard) return;
    // Tracking the view drops the waiting call if the view is gone before the main loop gets to
    // it.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { requestDismiss(); }, *this));
  });
  panelLayer.add_controller(backdropClick);

  // Escape answers the header's close button, Return the footer's.
  auto shortcuts = Gtk::ShortcutController::create();
  // Global scope makes the keys work wherever the focus is in the window.
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  for (guint key : {GDK_KEY_Escape, GDK_KEY_Return, GDK_KEY_KP_Enter}) {
    shortcuts->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(key), Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
          requestDismiss();
          return true;
        })));
  }
  add_controller(shortcuts);
}

void TalvoH5SpeedView::select(std::int64_t percent) {
  const int clamped = H5SpeedSetting::clampedPercent(percent);
  if (clamped == selected) return;
  // Stored before refresh, because the controls' signals come back into select and have to find
  // the new value there. The owner is told last, when the panel already shows the new speed.
  selected = clamped;
  refresh();
  if (updateSpeed) updateSpeed(clamped);
}

void TalvoH5SpeedView::requestDismiss() {
  // Called through a copy, since closing may destroy this view and its dismiss member during the
  // call. An empty callback does nothing.
  if (auto close = dismiss) close();
}

void TalvoH5SpeedView::refresh() {
  const std::string label = languageDigits(H5SpeedSetting::label(selected), AppLanguage::currentTag());
  value.set_text(label);
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const bool current = presets[i] == selected;
    if (current) {
      presetButtons[i]->add_css_class("talvo-h5-current");
    } else {
      presetButtons[i]->remove_css_class("talvo-h5-current");
    }
    setAccessibleSelected(*presetButtons[i], current);
  }
  // The controls are touched only if they differ, which spares a round of signals when the change
  // came from the control itself.
  if (wholePercent(spin.get_value()) != selected) spin.set_value(selected);
  if (wholePercent(scale.get_value()) != selected) scale.set_value(selected);
  setAccessibleDescription(spin, label);
  setAccessibleDescription(scale, label);
}

// Holds the texts that depend on the language alone; those that depend on the speed are set in
// refresh.
void TalvoH5SpeedView::applyTexts() {
  title.set_text(AppLanguage::localized("h5Speed.title"));
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  footer.set_label(AppLanguage::localized("common.close"));
  setAccessibleLabel(spin, AppLanguage::localized("h5Speed.slider"));
  setAccessibleLabel(scale, AppLanguage::localized("h5Speed.slider"));
}

void TalvoH5SpeedView::applyScheme() {
  const bool dark = palvik::ColorSchemeMonitor::shared().current() == palvik::ColorScheme::dark;
  // The opposite class goes first, so the card carries exactly one of the two; with both, day and
  // night rules would mix.
  card.remove_css_class(dark ? "talvo-h5-day" : "talvo-h5-night");
  card.add_css_class(dark ? "talvo-h5-night" : "talvo-h5-day");
}
