/*
 * Turns key presses in the query entry into submit and cancel calls, and takes the keyboard focus
 * on request. A request is kept in wantsFocus and tried at once, then again when the field is
 * mapped, so one made before the field is shown is not lost.
 */
#include "web/find/DesktopFindTextField.h"

DesktopFindTextField::DesktopFindTextField() {
  set_hexpand(true);
  set_has_frame(false);
  set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::LOWERCASE);
  set_input_purpose(Gtk::InputPurpose::FREE_FORM);

  auto keys = Gtk::EventControllerKey::create();
  // In the capture phase the keys arrive here before the entry's inner text widget can consume
  // them.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The window keeps the focused field until it moves the focus, which may be after this wrapper
  // has gone: the handlers go with it.
  keys->signal_key_pressed().connect(
      sigc::track_obj(
          [this](guint key, guint, Gdk::ModifierType state) {
            if (!is_sensitive()) return false;
            if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) {
              if (submit) submit((state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK);
              return true;
            }
            if (key == GDK_KEY_Escape) {
              if (cancel) cancel();
              return true;
            }
            return false;
          },
          *this),
      false);
  add_controller(keys);
  signal_map().connect(sigc::track_obj([this] { focusIfPossible(); }, *this));
}

void DesktopFindTextField::setFocusRequest(std::int64_t request) {
  if (request == lastFocusRequest) return;
  lastFocusRequest = request;
  wantsFocus = true;
  focusIfPossible();
}

void DesktopFindTextField::focusIfPossible() {
  if (!wantsFocus || !is_sensitive() || !get_mapped()) return;
  wantsFocus = false;
  // Nothing is grabbed when the focus is already inside, so typing goes on undisturbed.
  if (!holdsFocus()) grab_focus_without_selecting();
}

bool DesktopFindTextField::holdsFocus() const {
  auto* root = gtk_widget_get_root(const_cast<GtkWidget*>(Gtk::Widget::gobj()));
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  auto* self = const_cast<GtkWidget*>(Gtk::Widget::gobj());
  // The entry gives the focus to a text widget inside it, so a focused descendant counts too.
  return focus && (focus == self || gtk_widget_is_ancestor(focus, self));
}
