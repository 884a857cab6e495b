#pragma once
// The sheet the page's context menu shares a link through: the text is its
// only item.
#include <gtkmm.h>

#include <string>

struct WebContextShareSheet {
  static void present(Gtk::Window& parent, const std::string& text);
};
