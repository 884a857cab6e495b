#pragma once
// Escape while the keys are inside a widget (a sheet, a bar, a list under a
// field) closes it, before anything under it hears the key. Escape from
// anywhere in the window is dismissOnEscape (KeyShortcuts.h). Header-only, so
// the share sheet, which the kit carries, can take it too.
#include <gtkmm.h>

#include <functional>

// CAPTURE hears the key before the widget's children (a field's own Escape).
inline void closeOnEscapeInside(Gtk::Widget& widget, std::function<void()> close,
                                Gtk::PropagationPhase phase = Gtk::PropagationPhase::BUBBLE) {
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(phase);
  keys->signal_key_pressed().connect(sigc::track_obj(
                                         [close = std::move(close)](guint key, guint, Gdk::ModifierType) {
                                           if (key != GDK_KEY_Escape) return false;
                                           close();
                                           return true;
                                         },
                                         widget),
                                     false);
  widget.add_controller(keys);
}
