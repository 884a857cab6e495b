#pragma once
// The window a widget is shown in: the parent of its dialogs, sheets and
// pickers. Null while the widget is not in a window.
#include <gtkmm.h>

Gtk::Window* windowOf(const Gtk::Widget& widget);
// The same window when it is an application window (which carries the menu bar and the app's actions).
Gtk::ApplicationWindow* applicationWindowOf(Gtk::Window* window);
