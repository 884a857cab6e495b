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

ColorSchemeMonitor::ColorSchemeMonitor() : settings(Gtk::Settings::get_default()) {
  if (settings) {
    settings->property_gtk_application_prefer_dark_theme().signal_changed().connect([this] { refresh(); });
    settings->property_gtk_theme_name().signal_changed().connect([this] { refresh(); });
  }
  refresh();
}

void ColorSchemeMonitor::refresh() {
  const ColorScheme next = settings ? schemeFor(settings->property_gtk_application_prefer_dark_theme().get_value(),
                                                settings->property_gtk_theme_name().get_value())
                                    : ColorScheme::light;
  if (next == scheme) return;
  scheme = next;
  changed.emit(scheme);
}

} // namespace palvik
