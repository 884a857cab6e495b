/*
 * Loads one block of CSS and attaches it to the default display at application priority, so its
 * rules reach widgets by class name alone. A static flag keeps later calls from adding a second
 * provider.
 */
#include "virtualcontroller/views/VirtualControllerOverlayStyle.h"

#include <gtkmm.h>

namespace virtualcontrollerstyle {

void install() {
  static bool installed = false;
  auto display = Gdk::Display::get_default();
  if (installed || !display) return;
  // Set only once a display is known, so a call made before there is one changes nothing and a
  // later call can still install the sheet.
  installed = true;
  auto provider = Gtk::CssProvider::create();
  // The selectors match class names that VirtualControllerOverlayView adds in its constructor, so
  // rename both sides together. The popover label rule wins over the white label rule because its
  // selector is more specific.
  provider->load_from_data(
      ".talvo-virtual-controller label, .talvo-virtual-controller-title { color: white; }\n"
      // The tools menu's entries keep the theme's colours on its own surface.
      ".talvo-virtual-controller popover label { color: inherit; }\n"
      ".talvo-virtual-controller-tools { color: white; background-color: rgba(0,0,0,0.7); border-radius: 22px;"
      " min-width: 0; min-height: 0; padding: 0; }\n"
      ".talvo-virtual-controller-tools > button { color: white; background: none; border-radius: 22px;"
      " min-width: 0; min-height: 0; padding: 0; box-shadow: none; }\n"
      ".talvo-virtual-controller-banner, .talvo-virtual-controller-group { color: white;"
      " background-color: rgba(0,0,0,0.75); border-radius: 12px; }\n"
      ".talvo-virtual-controller-group { font-size: 12px; font-weight: 600; }\n"
      ".talvo-virtual-controller-banner, .talvo-virtual-controller-status { font-size: smaller; }\n"
      ".talvo-virtual-controller-status { color: white; background-color: rgba(0,0,0,0.75); border-radius: 8px;"
      " padding: 0 6px; }\n"
      ".talvo-virtual-controller-bar-button { color: white; background: rgba(0,0,0,0.75); border-radius: 12px;"
      " box-shadow: none; min-height: 0; padding: 0 4px; }\n"
      ".talvo-virtual-controller-bar-button label { color: white; }\n");
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace virtualcontrollerstyle
