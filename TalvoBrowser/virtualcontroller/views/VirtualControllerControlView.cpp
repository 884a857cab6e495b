/*
 * Routes each pointer and key event by two flags: editing sends it to the editor callbacks,
 * otherwise it goes to the subclass through playPointer(), playKey() or accessibilityActivate().
 * The setters change the shared state and refresh what assistive technology is told or what is
 * drawn. Whether input is enabled is not checked here, so subclasses must test it before they
 * start a press or push.
 */
#include "virtualcontroller/views/VirtualControllerControlView.h"

#include "virtualcontroller/views/VirtualControllerOverlayGeometry.h"

VirtualControllerControlView::VirtualControllerControlView(const char* typeName) : Glib::ObjectBase(typeName) {
  set_focusable(true);
  set_overflow(Gtk::Overflow::VISIBLE);
  attachPointerInput(*this, [this](const VirtualControllerPointerEvent& event) { return handlePointer(event); });
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return handleKey(keyval, state); }, false);
  add_controller(keys);
}

VirtualControllerControlView::~VirtualControllerControlView() = default;

void VirtualControllerControlView::setInputEnabled(bool enabled) {
  // Runs before the flag changes and on every call with false, even a repeated one, so overrides
  // must cope with nothing being held.
  if (!enabled) inputDisabled();
  inputEnabled_ = enabled;
  stateChanged();
}

void VirtualControllerControlView::setEditing(bool editing) {
  isEditing_ = editing;
  stateChanged();
}

void VirtualControllerControlView::setSelected(bool selected) {
  if (selected == isSelected_) return;
  isSelected_ = selected;
  stateChanged();
  queue_draw();
}

void VirtualControllerControlView::setVisualOpacity(double opacity) {
  if (opacity == visualOpacity_) return;
  visualOpacity_ = opacity;
  queue_draw();
}

void VirtualControllerControlView::stateChanged() {
  // While editing, a control counts as usable even with input off, and selection is announced only
  // then.
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_DISABLED, !inputEnabled_ && !isEditing_,
                              GTK_ACCESSIBLE_STATE_SELECTED, isEditing_ && isSelected_, -1);
}

bool VirtualControllerControlView::contains_vfunc(double x, double y) const {
  // GTK asks this when picking a target, so a click in a corner outside the circle can reach what
  // lies beneath.
  return overlaygeometry::insideCircle(get_width(), get_height(), x, y);
}

Gtk::SizeRequestMode VirtualControllerControlView::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void VirtualControllerControlView::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural,
                                                 int& minimum_baseline, int& natural_baseline) const {
  // The overlay gives each control its frame; the control asks for nothing.
  minimum = natural = 0;
  // -1 tells GTK that there is no baseline.
  minimum_baseline = natural_baseline = -1;
}

bool VirtualControllerControlView::handlePointer(const VirtualControllerPointerEvent& event) {
  if (isEditing_) {
    if (event.secondary) {
      // Only the start of a right click opens the menu; its other phases are swallowed so the
      // editor does not see them as a drag.
      if (event.phase == VirtualControllerPointerPhase::began && onContextMenu) onContextMenu(event.x, event.y);
      return true;
    }
    // Focus brings the following key presses to this control, and so to onEditorKey.
    if (event.phase == VirtualControllerPointerPhase::began) grab_focus();
    return onEditorPointer ? onEditorPointer(event) : true;
  }
  if (event.secondary) return true;
  return playPointer(event);
}

bool VirtualControllerControlView::handleKey(guint keyval, Gdk::ModifierType state) {
  const bool activates = keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_space;
  if (isEditing_) {
    if (keyval == GDK_KEY_Menu || (keyval == GDK_KEY_F10 && (state & Gdk::ModifierType::SHIFT_MASK) != Gdk::ModifierType{})) {
      // A key press has no position, so the menu opens at the middle: 40, 40 on a control 80 by
      // 80.
      if (onContextMenu) onContextMenu(get_width() / 2.0, get_height() / 2.0);
      return true;
    }
    if (activates) return accessibilityActivate();
    return onEditorKey ? onEditorKey(keyval, state) : false;
  }
  if (activates) return accessibilityActivate();
  return playKey(keyval);
}
