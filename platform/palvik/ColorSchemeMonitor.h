#pragma once
// Whether the desktop asks for dark or light colours, and when that changes.
// The GTK_THEME variable wins, as it does inside GTK; then the desktop's own
// colour-scheme setting from the freedesktop Settings portal, which GTK 4.8
// does not read (its preference is passed on to GTK's dark-theme setting so
// GTK's own widgets follow); then GTK's settings (the dark-theme preference or
// a theme name ending in ":dark" / "-dark"). Above them all, the program's own
// night mode asks for dark colours in every window.
#include <gtkmm.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <string_view>

#include "palvik/DesktopAppearancePortal.h"
#include "palvik/Rgba.h"

namespace palvik {

class ColorSchemeMonitor {
public:
  // The monitor of the default display (made on first use; main thread).
  static ColorSchemeMonitor& shared();

  ColorScheme current() const { return scheme; }
  sigc::signal<void(ColorScheme)>& signalChanged() { return changed; }
  // The program's night mode: dark whatever the desktop says, GTK's own widgets too.
  void setNightMode(bool enabled);

  struct Sources {
    bool preferDark = false;
    Glib::ustring themeName;
    std::string_view themeVariable; // GTK_THEME, "" when unset
    DesktopColorPreference desktop = DesktopColorPreference::noPreference;
    bool nightMode = false;
  };
  static ColorScheme schemeFor(const Sources& sources);
  // Decides the scheme from the two GTK settings (plain function for tests).
  static ColorScheme schemeFor(bool preferDark, const Glib::ustring& themeName);
  // The same with the GTK_THEME value ("" when unset): a set value alone decides.
  static ColorScheme schemeFor(bool preferDark, const Glib::ustring& themeName, std::string_view themeVariable);

private:
  ColorSchemeMonitor();
  void refresh();
  // Passes the portal's preference on to GTK's dark-theme setting, and gives
  // the setting back its own value once the portal has none.
  void passPreferenceToGtk(DesktopColorPreference desktop);

  Glib::RefPtr<Gtk::Settings> settings;
  std::unique_ptr<DesktopAppearancePortal> portal;
  std::optional<bool> preferDarkBeforePortal;
  bool nightMode = false;
  ColorScheme scheme = ColorScheme::light;
  sigc::signal<void(ColorScheme)> changed;
};

} // namespace palvik
