#pragma once
// Lets the fill of a text view's container show through: the view and its
// scrolled window draw no background of their own.
#include <gtkmm.h>

void hiddenScrollContentBackground(Gtk::Widget& view);
