#pragma once
// Whether the desktop asks for dark or light colours, and when that changes.
// GTK 4.8 exposes the choice through its settings (the dark-theme preference
// or a theme name ending in ":dark" / "-dark") and through the GTK_THEME
// variable, which wins over both settings as it does inside GTK.
#include <gtkmm.h>
#include <sigc++/signal.h>

#include <string_view>

#include "palvik/Rgba.h"

namespace palvik {

class ColorSchemeMonitor {
public:
  // The monitor of the default display (made on first use; main thread).
  static ColorSchemeMonitor& shared();

  ColorScheme current() const { return scheme; }
  sigc::signal<void(ColorScheme)>& signalChanged() { return changed; }

  // Decides the scheme from the two GTK settings (plain function for tests).
  static ColorScheme schemeFor(bool preferDark, const Glib::ustring& themeName);
  // The same with the GTK_THEME value ("" when unset): a set value alone decides.
  static ColorScheme schemeFor(bool preferDark, const Glib::ustring& themeName, std::string_view themeVariable);

private:
  ColorSchemeMonitor();
  void refresh();

  Glib::RefPtr<Gtk::Settings> settings;
  ColorScheme scheme = ColorScheme::light;
  sigc::signal<void(ColorScheme)> changed;
};

} // namespace palvik
