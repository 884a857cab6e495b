#pragma once
// Window-wide keys that close a panel.
#include <gtkmm.h>

#include <functional>

void dismissOnEscape(Gtk::Widget& widget, std::function<void()> dismiss);
