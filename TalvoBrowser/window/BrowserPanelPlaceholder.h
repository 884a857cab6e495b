#pragma once
// Stands in for a panel this window cannot show yet: the dimmed layer with a
// short note and a Close button, so the panel's flag still opens and closes
// something and the page stays inert while it is up.
#include <gtkmm.h>

#include <functional>

#include "app/panels/PanelLayer.h"

class BrowserPanelPlaceholder : public Gtk::Box {
public:
  explicit BrowserPanelPlaceholder(std::function<void()> dismiss);

  Gtk::Button& closeButton() { return close; }

private:
  std::function<void()> dismiss;
  Gtk::Box card{Gtk::Orientation::VERTICAL, 16};
  Gtk::Label message;
  Gtk::Button close;
  PanelLayer layer;
};
