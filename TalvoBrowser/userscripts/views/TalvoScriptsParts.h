#pragma once
// Small pieces the script manager's screens are built from. Every widget is
// managed: it goes with the screen that holds it.
#include <gtkmm.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace scriptsparts {

Gtk::Label& label(const std::string& text, std::initializer_list<const char*> classes, float xalign = 0);
// A one-line label that ends in "…" when it does not fit.
Gtk::Label& lineLabel(const std::string& text, std::initializer_list<const char*> classes);
Gtk::Box& box(Gtk::Orientation orientation, int spacing, std::initializer_list<const char*> classes = {});
// A button drawn by its own child alone.
Gtk::Button& plainButton(Gtk::Widget& child, const char* name, std::function<void()> action);
// The wide capsule of the sheet's main actions: 190 × 52.
Gtk::Button& plate(const std::string& text, const char* fillClass, bool prominent, const char* name,
                   std::function<void()> action);
// The on/off look: a white knob at the trailing end when on.
Gtk::Box& switchLook(bool isOn);
Gtk::Widget& smallBadge();
// The "JS" tile centred in a square of the given edge.
Gtk::Widget& largeBadge(int edge);
Gtk::Widget& divider(int leadingInset);

} // namespace scriptsparts
