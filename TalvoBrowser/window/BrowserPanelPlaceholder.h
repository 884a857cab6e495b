#pragma once
// Stands in for a panel this window cannot show yet: the dimmed layer with a
// short note and a Close button, so the panel's flag still opens and closes
// something and the page stays inert while it is up.
#include <gtkmm.h>

#include <functional>

#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"

class BrowserPanelPlaceholder : public Gtk::Box {
public:
  explicit BrowserPanelPlaceholder(std::function<void()> dismiss);
  ~BrowserPanelPlaceholder() override;

  Gtk::Button& closeButton() { return close; }

private:
  void applyTexts();

  std::function<void()> dismiss;
  Gtk::Box card{Gtk::Orientation::VERTICAL, 16};
  Gtk::Label message;
  Gtk::Button close;
  PanelLayer layer;
  runtime::ScopedConnection languageChanged;
};
