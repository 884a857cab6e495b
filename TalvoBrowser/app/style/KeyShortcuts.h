#pragma once
// Keys that answer a panel: Escape closes it from anywhere in the window;
// Return confirms it while the keys are on the panel itself.
#include <gtkmm.h>

#include <functional>

void dismissOnEscape(Gtk::Widget& widget, std::function<void()> dismiss);
// The same while `applies` holds; otherwise Escape goes on to whatever else takes it (a sheet over the panel).
void dismissOnEscapeWhile(Gtk::Widget& widget, std::function<bool()> applies, std::function<void()> dismiss);

// Return and keypad Enter, unless a control inside the panel (a button, an
// entry) takes them first.
void confirmOnReturn(Gtk::Widget& widget, std::function<void()> confirm);
