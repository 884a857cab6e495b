#pragma once
// The desktop's colour-scheme preference as the freedesktop Settings portal
// publishes it ("org.freedesktop.appearance" "color-scheme"): read over the
// session bus once, then followed through the portal's SettingChanged signal.
// Without a session bus or a portal it stays at noPreference and says so once
// in the debug log.
#include <giomm.h>

#include <chrono>
#include <functional>

#include "runtime/ScopedConnection.h"

namespace palvik {

enum class DesktopColorPreference { noPreference, preferDark, preferLight };

class DesktopAppearancePortal {
public:
  static constexpr const char* busName = "org.freedesktop.portal.Desktop";
  static constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* interfaceName = "org.freedesktop.portal.Settings";
  static constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
  static constexpr const char* colorSchemeKey = "color-scheme";
  // The first read waits this long at most (a portal still starting answers later through its signal).
  static constexpr std::chrono::milliseconds readTimeout{2000};

  // changed: on the main thread, when a SettingChanged signal changes the preference.
  explicit DesktopAppearancePortal(std::function<void(DesktopColorPreference)> changed);
  DesktopAppearancePortal(const DesktopAppearancePortal&) = delete;
  DesktopAppearancePortal& operator=(const DesktopAppearancePortal&) = delete;

  DesktopColorPreference current() const { return preference; }

  // The portal's value, however many variants wrap it: 1 prefers dark, 2 light, anything else neither.
  static DesktopColorPreference fromPortalValue(const Glib::VariantBase& value);

private:
  void readCurrent();
  void onSignal(const Glib::ustring& signalName, const Glib::VariantContainerBase& parameters);

  std::function<void(DesktopColorPreference)> changed;
  Glib::RefPtr<Gio::DBus::Proxy> proxy;
  runtime::ScopedConnection signalConnection;
  DesktopColorPreference preference = DesktopColorPreference::noPreference;
};

} // namespace palvik
