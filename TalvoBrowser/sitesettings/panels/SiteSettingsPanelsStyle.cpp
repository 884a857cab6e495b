/*
 * Holds the style sheet for the site settings panels and two input helpers that the panels attach
 * to their own widgets. Each panel calls installSiteSettingsPanelsStyle when it is constructed,
 * before its widgets are given the classes named in the sheet. The helpers turn a press beside the
 * panel, or a key pressed in the window, into a callback. Their controllers belong to the widget
 * they are added to and go away with it.
 */
#include "sitesettings/panels/SiteSettingsPanelsStyle.h"

#include <sigc++/adaptors/track_obj.h>

#include "app/panels/PanelLayer.h"
#include "palvik/PalvikStyle.h"

namespace {

// The @talvo_ colours are not defined in this sheet, so another provider on the display must
// supply them. The talvo-site-on rule has the same specificity as the tile's hover rule and must
// stay after it, or a switched-on tile would lose its accent colour under the pointer. Chips and
// rows carry a transparent 1px border so that selecting one colours the border without moving its
// neighbours. "tnum" gives digits equal widths, so changing numbers do not jitter. The blur of a
// card's shadow has to fit in the shadowRoom of its view.
const char* css = R"css(
@keyframes talvo-site-fade-in { from { opacity: 0; } to { opacity: 1; } }
.talvo-site-fade { animation: talvo-site-fade-in 150ms ease-out; }
.talvo-site-card { background-color: @talvo_panel; color: @talvo_text; }
.talvo-site-controls-card { border: 0.8px solid @talvo_panelBorder; border-radius: 26px;
  box-shadow: 0 0 10px rgba(0, 0, 0, 0.22); }
.talvo-site-host { font-size: 17px; font-weight: 600; }
button.talvo-site-plain { background: none; border: none; box-shadow: none; padding: 0; border-radius: 0;
  min-height: 0; min-width: 0; color: @talvo_text; }
button.talvo-site-plain:disabled { opacity: 0.4; }
.talvo-site-tile { background-color: @talvo_control; border-radius: 19px; min-height: 54px; }
button.talvo-site-tile { padding: 0 10px; border: none; box-shadow: none; color: @talvo_text; }
button.talvo-site-tile:hover { background-color: shade(@talvo_control, 0.96); }
button.talvo-site-tile:disabled { opacity: 0.4; }
button.talvo-site-tile.talvo-site-on { background-color: @talvo_accent; color: white; }
.talvo-site-tile-title { font-size: 16px; }
.talvo-site-tile-value { font-size: 14px; color: @talvo_mutedText; }
.talvo-site-tile-value.talvo-site-highlight { color: @talvo_accent; }
.talvo-site-font-value { font-size: 15px; font-feature-settings: "tnum"; }
.talvo-site-font-step { font-size: 15px; }
.talvo-site-separator { background-color: @talvo_controlBorder; min-width: 1px; min-height: 28px; }

.talvo-agent-card { border-radius: 14px; box-shadow: 0 6px 20px rgba(0, 0, 0, 0.22); }
.talvo-agent-title { font-size: 17px; font-weight: 600; }
.talvo-agent-site { background-color: @talvo_control; border: 0.5px solid @talvo_controlBorder; border-radius: 18px;
  padding: 14px; }
.talvo-agent-site-caption { font-size: 12px; font-weight: 700; color: @talvo_mutedText; }
.talvo-agent-site-domain { font-size: 16px; font-weight: 700; }
.talvo-agent-site-url { font-size: 12px; color: @talvo_mutedText; }
.talvo-agent-hint { font-size: 12px; color: @talvo_mutedText; }
.talvo-agent-value { font-family: monospace; }
.talvo-agent-editor { background-color: @talvo_control; border-radius: 8px; padding: 8px; min-height: 140px; }
.talvo-agent-editor textview, .talvo-agent-editor text { background-color: transparent; font-family: monospace; }

.talvo-font-card { border: 1px solid @talvo_panelBorder; border-radius: 16px; box-shadow: 0 2px 6px rgba(0, 0, 0, 0.18); }
.talvo-font-title { font-size: 17px; font-weight: 600; }
button.talvo-font-close { background-color: @talvo_control; border-radius: 16px; min-width: 32px; min-height: 32px;
  padding: 0; border: none; box-shadow: none; color: @talvo_text; }
.talvo-font-section { font-size: 16px; font-weight: 700; }
button.talvo-font-chip { font-size: 15px; font-feature-settings: "tnum"; min-height: 34px; border-radius: 7px;
  border: 1px solid transparent; }
button.talvo-font-chip.talvo-font-selected, .talvo-font-row.talvo-font-selected { border: 1px solid @talvo_text; }
button.talvo-font-row, .talvo-font-row { min-height: 34px; border-radius: 7px; border: 1px solid transparent; }
.talvo-font-row-title { font-size: 15px; font-weight: 600; }
.talvo-font-row-title.talvo-font-serif { font-family: serif; }
.talvo-font-row-title.talvo-font-rounded { font-family: "Comic Neue", "Comfortaa", sans-serif; }
button.talvo-font-done { min-height: 48px; font-size: 15px; font-weight: 600; }
.talvo-font-dialog { background-color: @talvo_panel; border: 1px solid @talvo_panelBorder; border-radius: 14px;
  box-shadow: 0 4px 16px rgba(0, 0, 0, 0.3); padding: 16px; }
.talvo-font-dialog-title { font-size: 16px; font-weight: 700; }
.talvo-font-scrim { background-color: rgba(0, 0, 0, 0.25); }

.talvo-bold-card { border-radius: 14px; box-shadow: 0 0 20px rgba(0, 0, 0, 0.22); }
.talvo-bold-title { font-size: 17px; font-weight: 600; }
.talvo-bold-value { font-feature-settings: "tnum"; }
.talvo-bold-card scale trough highlight { background-color: @talvo_accent; border-color: @talvo_accent; }
)css";

} // namespace

void installSiteSettingsPanelsStyle() {
  auto display = Gdk::Display::get_default();
  palvik::installStyle(display);
  palvik::installDisplayStyle("siteSettingsPanels", display, css);
}

void closeOnBackdropClick(PanelLayer& layer, Gtk::Widget& owner, std::function<void()> dismiss) {
  auto click = Gtk::GestureClick::create();
  click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  click->signal_pressed().connect([&layer, &owner, dismiss = std::move(dismiss)](int presses, double x, double y) {
    // Only the first press of a series counts, so a double click does not dismiss twice. Presses
    // on the panel itself are left to its own widgets.
    if (presses != 1 || layer.isOnPanel(x, y)) return;
    // Waiting for the idle turn lets the gesture finish before the dismissal can destroy the layer
    // that owns it. The callback is copied into the idle slot for the same reason, and track_obj
    // drops the call if the owner is destroyed first.
    Glib::signal_idle().connect_once(sigc::track_obj([dismiss] { dismiss(); }, owner));
  });
  layer.add_controller(click);
}

void addWindowKey(Gtk::Widget& view, guint key, std::function<bool()> action) {
  auto shortcuts = Gtk::ShortcutController::create();
  // Global scope lets the key work wherever the focus is in the window, not just inside the view.
  // The trigger names no modifiers, so the key combined with Ctrl, for example, does not match.
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(key),
      Gtk::CallbackAction::create([action = std::move(action)](Gtk::Widget&, const Glib::VariantBase&) {
        return action();
      })));
  view.add_controller(shortcuts);
}
