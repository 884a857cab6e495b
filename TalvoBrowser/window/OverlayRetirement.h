#pragma once
#include <gtkmm.h>

#include <memory>

// Takes a widget off the overlay and deletes it after the current handler:
// the widget may be running the handler that got here.
void retireOverlay(Gtk::Overlay& overlay, std::unique_ptr<Gtk::Widget> widget);
