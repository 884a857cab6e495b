/*
 * A click looks up the window that holds the button and opens the share sheet there; outside a
 * window it does nothing. Once set, isPresented() stays true.
 */
#include "app/compat/CompatibleShareLink.h"

#include "export/ShareSheet.h"

CompatibleShareLink::CompatibleShareLink(std::string item, std::optional<std::string>, std::optional<std::string>,
                                         Gtk::Widget& label)
    : shared(std::move(item)) {
  set_child(label);
  add_css_class("flat");
  signal_clicked().connect([this] {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window) return;
    presented = true;
    ShareSheet::present(*window, shared);
  });
}
