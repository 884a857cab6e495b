/*
 * Reduces several dark-or-light sources to one scheme and signals only when that result changes.
 * GTK's settings, the portal and night mode all lead to refresh(), which first writes the wanted
 * preference into GTK's settings, then reads them back and ranks the sources in schemeFor(). That
 * write can re-enter refresh(), so the stored scheme is compared before emitting: the nested run
 * announces the change and the outer one finds nothing new.
 */
#include "palvik/ColorSchemeMonitor.h"

namespace palvik {

ColorSchemeMonitor& ColorSchemeMonitor::shared() {
  static ColorSchemeMonitor instance;
  return instance;
}

ColorScheme ColorSchemeMonitor::schemeFor(bool preferDark, const Glib::ustring& themeName) {
  if (preferDark) return ColorScheme::dark;
  const std::string name = themeName.lowercase();
  // Only the ending counts, in any case: "Adwaita:Dark" is dark, "Darkish" is light.
  if (name.ends_with(":dark") || name.ends_with("-dark")) return ColorScheme::dark;
  return ColorScheme::light;
}

ColorScheme ColorSchemeMonitor::schemeFor(bool preferDark, const Glib::ustring& themeName,
                                          std::string_view themeVariable) {
  return schemeFor(Sources{.preferDark = preferDark,
                           .themeName = themeName,
                           .themeVariable = themeVariable,
                           .desktop = DesktopColorPreference::noPreference});
}

ColorScheme ColorSchemeMonitor::schemeFor(const Sources& sources) {
  if (sources.nightMode) return ColorScheme::dark;
  // preferDark is passed as false so that the variable decides alone: a value of "Adwaita" gives
  // light even when the desktop prefers dark.
  if (!sources.themeVariable.empty()) return schemeFor(false, Glib::ustring(std::string(sources.themeVariable)));
  if (sources.desktop == DesktopColorPreference::preferDark) return ColorScheme::dark;
  if (sources.desktop == DesktopColorPreference::preferLight) return ColorScheme::light;
  return schemeFor(sources.preferDark, sources.themeName);
}

ColorSchemeMonitor::ColorSchemeMonitor() : settings(Gtk::Settings::get_default()) {
  if (settings) {
    settings->property_gtk_application_prefer_dark_theme().signal_changed().connect([this] { refresh(); });
    settings->property_gtk_theme_name().signal_changed().connect([this] { refresh(); });
  }
  portal = std::make_unique<DesktopAppearancePortal>([this](DesktopColorPreference) { refresh(); });
  // The portal's first read does not call the callback above, so this call is what picks up its
  // value.
  refresh();
}

void ColorSchemeMonitor::passPreferenceToGtk(DesktopColorPreference desktop) {
  if (!settings) return;
  auto preferDark = settings->property_gtk_application_prefer_dark_theme();
  if (desktop == DesktopColorPreference::noPreference) {
    if (!preferDarkBeforePortal) return;
    // Copied out and reset before the write, because set_value() re-enters refresh() and that pass
    // must find nothing left to restore.
    const bool before = *preferDarkBeforePortal;
    preferDarkBeforePortal.reset();
    if (preferDark.get_value() != before) preferDark.set_value(before);
    return;
  }
  // Saved on the first override only, or a later switch from dark to light would record an
  // override as the value to restore. With the setting at false and no portal preference, night
  // mode saves false and writes true; turning it off writes false again.
  if (!preferDarkBeforePortal) preferDarkBeforePortal = preferDark.get_value();
  const bool wanted = desktop == DesktopColorPreference::preferDark;
  if (preferDark.get_value() != wanted) preferDark.set_value(wanted);
}

void ColorSchemeMonitor::setNightMode(bool enabled) {
  if (nightMode == enabled) return;
  nightMode = enabled;
  refresh();
}

void ColorSchemeMonitor::refresh() {
  const char* variable = g_getenv("GTK_THEME");
  const auto desktop = portal ? portal->current() : DesktopColorPreference::noPreference;
  // Setting GTK's preference comes back here through its change signal, with the same outcome.
  passPreferenceToGtk(nightMode ? DesktopColorPreference::preferDark : desktop);
  Sources sources{.preferDark = false,
                  .themeName = {},
                  .themeVariable = variable ? variable : "",
                  .desktop = desktop,
                  .nightMode = nightMode};
  if (settings) {
    sources.preferDark = settings->property_gtk_application_prefer_dark_theme().get_value();
    sources.themeName = settings->property_gtk_theme_name().get_value();
  }
  const ColorScheme next = schemeFor(sources);
  if (next == scheme) return;
  scheme = next;
  changed.emit(scheme);
}

} // namespace palvik
