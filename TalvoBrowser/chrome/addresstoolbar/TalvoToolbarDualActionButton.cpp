/*
 * Shows an icon or a tab count in one button and tells a tap from a long press. configure() sets
 * the look and both callbacks; a pointer press then runs from pressBegan() through pressMoved() to
 * pressEnded() or pressCancelled(), and the tracker gives the outcome on release. The pointerPress
 * flag covers that sequence, which leaves the button's clicked signal to the keyboard.
 */
#include "chrome/addresstoolbar/TalvoToolbarDualActionButton.h"

#include "app/style/Accessibility.h"
#include "palvik/Tooltip.h"

namespace {

std::chrono::milliseconds eventTime(const Gtk::EventController& controller) {
  return std::chrono::milliseconds(controller.get_current_event_time());
}

} // namespace

TalvoToolbarDualActionButton::TalvoToolbarDualActionButton() {
  set_has_frame(false);
  set_size_request(width, height);
  add_css_class("talvo-toolbar-button");
  content.set_halign(Gtk::Align::CENTER);
  content.set_valign(Gtk::Align::CENTER);
  content.append(icon);
  content.append(tabIcon);
  tabIcon.set_visible(false);
  set_child(content);

  // The press is followed here, ahead of the button's own click, so a held
  // press never also counts as a tap.
  auto drag = Gtk::GestureDrag::create();
  drag->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The handlers capture a plain pointer, since a reference-counted one would make the gesture
  // keep itself alive.
  drag->signal_drag_begin().connect([this, gesture = drag.get()](double x, double y) {
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    // Drag updates give offsets from the start, so the start is kept: 20 with an offset of 5 is
    // reported as 25.
    startX = x;
    startY = y;
    pressBegan(eventTime(*gesture), x, y);
  });
  drag->signal_drag_update().connect([this](double dx, double dy) { pressMoved(startX + dx, startY + dy); });
  drag->signal_drag_end().connect([this, gesture = drag.get()](double, double) { pressEnded(eventTime(*gesture)); });
  drag->signal_cancel().connect([this](Gdk::EventSequence*) { pressCancelled(); });
  add_controller(drag);
  // Keys activate the tap; a pointer's press was answered by the gesture above.
  signal_clicked().connect([this] {
    if (pointerPress || !enabled || !tapAction) return;
    // The copy stays alive if the action calls configure(), which replaces tapAction.
    auto tap = tapAction;
    tap();
  });
}

void TalvoToolbarDualActionButton::configure(const TalvoToolbarDualActionButtonValues& values,
                                             std::function<void()> tap, std::function<void()> longPress) {
  tapAction = std::move(tap);
  longPressAction = std::move(longPress);
  enabled = values.enabled;
  // A tab count takes precedence over an icon.
  if (values.tabCount) {
    tabIcon.setText(*values.tabCount);
    tabIcon.set_visible(true);
    icon.set_visible(false);
  } else {
    tabIcon.set_visible(false);
    icon.set_visible(values.icon.has_value());
    if (values.icon) icon.setAsset(*values.icon);
  }
  set_sensitive(enabled);
  set_opacity(enabled ? 1.0 : disabledOpacity);
  setAccessibleLabel(*this, values.label);
  setAccessibleDescription(*this, values.accessibilityHint.value_or(""));
  palvik::setTooltip(*this, values.accessibilityHint ? values.label + "\n" + *values.accessibilityHint : values.label);
  // Without a new value the property is reset, or the one from an earlier call would linger.
  if (values.accessibilityValue)
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT,
                                   values.accessibilityValue->c_str(), -1);
  else
    gtk_accessible_reset_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT);
}

void TalvoToolbarDualActionButton::pressBegan(std::chrono::milliseconds time, double x, double y) {
  // Set even when disabled, so the click of this press is ignored too.
  pointerPress = true;
  if (!enabled) return;
  tracker.press(time, x, y);
}

void TalvoToolbarDualActionButton::endPointerPress() {
  // The button's own click of the same press comes after the gesture's end.
  Glib::signal_idle().connect_once(sigc::track_obj([this] { pointerPress = false; }, *this));
}

void TalvoToolbarDualActionButton::pressMoved(double x, double y) { tracker.move(x, y); }

void TalvoToolbarDualActionButton::pressEnded(std::chrono::milliseconds time) {
  endPointerPress();
  // The tracker is told of the release before enabled is checked, so the press ends there even if
  // the button was disabled meanwhile.
  const auto outcome = tracker.release(time);
  if (!outcome || !enabled) return;
  // Copies: the action may rebuild the toolbar and reconfigure this button.
  auto action = *outcome == ToolbarPressOutcome::tap ? tapAction : longPressAction;
  if (action) action();
}

// Ends the press without running either action.
void TalvoToolbarDualActionButton::pressCancelled() {
  endPointerPress();
  tracker.cancel();
}
