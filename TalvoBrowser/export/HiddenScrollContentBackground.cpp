/*
 * Clears the background of a widget, and of a scrolled window directly around it, by tagging them
 * with a CSS class whose rule is installed on first use.
 */
#include "export/HiddenScrollContentBackground.h"

namespace {

void ensureStyle() {
  // The rule belongs to the display, so adding it once serves later widgets too.
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(".talvo-clear-content, .talvo-clear-content > text, .talvo-clear-content text "
                           "{ background: none; background-color: transparent; }");
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace

void hiddenScrollContentBackground(Gtk::Widget& view) {
  ensureStyle();
  view.add_css_class("talvo-clear-content");
  if (auto* parent = view.get_parent(); parent && dynamic_cast<Gtk::ScrolledWindow*>(parent)) {
    parent->add_css_class("talvo-clear-content");
  }
}
