#include "palvik/ColorSchemeMonitor.h"

namespace palvik {

ColorSchemeMonitor& ColorSchemeMonitor::shared() {
  static ColorSchemeMonitor instance;
  return instance;
}

ColorScheme ColorSchemeMonitor::schemeFor(bool preferDark, const Glib::ustring& themeName) {
  if (preferDark) return ColorScheme::dark;
  const std::string name = themeName.lowercase();
  if (name.ends_with(":dark") || name.ends_with("-dark")) return ColorScheme::dark;
  return ColorScheme::light;
}

ColorScheme ColorSchemeMonitor::schemeFor(bool preferDark, const Glib::ustring& themeName,
                                          std::string_view themeVariable) {
  if (!themeVariable.empty()) return schemeFor(false, Glib::ustring(std::string(themeVariable)));
  return schemeFor(preferDark, themeName);
}

ColorSchemeMonitor::ColorSchemeMonitor() : settings(Gtk::Settings::get_default()) {
  if (settings) {
    settings->property_gtk_application_prefer_dark_theme().signal_changed().connect([this] { refresh(); });
    settings->property_gtk_theme_name().signal_changed().connect([this] { refresh(); });
  }
  refresh();
}

void ColorSchemeMonitor::refresh() {
  const char* variable = g_getenv("GTK_THEME");
  const std::string_view themeVariable = variable ? variable : "";
  const ColorScheme next = settings ? schemeFor(settings->property_gtk_application_prefer_dark_theme().get_value(),
                                                settings->property_gtk_theme_name().get_value(), themeVariable)
                                    : schemeFor(false, "", themeVariable);
  if (next == scheme) return;
  scheme = next;
  changed.emit(scheme);
}

} // namespace palvik
