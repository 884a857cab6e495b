/*
 * Keeps a cached colour preference in step with a session-bus service. The constructor makes the
 * proxy, connects its signal and then does one blocking read, which fills the cache without
 * calling the callback. Later signals go through onSignal(), which drops unrelated settings and
 * repeated values before calling back. Both paths decode through fromPortalValue(), and a failed
 * connection or read leaves the preference at noPreference.
 */
#include "palvik/DesktopAppearancePortal.h"

#include <glib.h>

#include "runtime/GLibOwnership.h"

#include <atomic>

namespace palvik {

namespace {

// A desktop without the portal is common (minimal sessions, tests): one line, at debug level.
void reportUnavailable(const Glib::ustring& reason) {
  static std::atomic<bool> reported{false};
  // exchange() returns the previous value, so one caller gets past this line even when several
  // fail at once.
  if (reported.exchange(true)) return;
  g_debug("no desktop colour-scheme setting, following GTK's settings only: %s", reason.c_str());
}

} // namespace

DesktopAppearancePortal::DesktopAppearancePortal(std::function<void(DesktopColorPreference)> changedAction)
    : changed(std::move(changedAction)) {
  try {
    proxy = Gio::DBus::Proxy::create_for_bus_sync(Gio::DBus::BusType::SESSION, busName, objectPath, interfaceName, {},
                                                  Gio::DBus::ProxyFlags::DO_NOT_LOAD_PROPERTIES);
  } catch (const Glib::Error& error) {
    reportUnavailable(error.what());
    return;
  }
  // Connected before the read and kept if the read fails, so a portal that answers late can still
  // set the preference.
  signalConnection = proxy->signal_signal().connect(
      [this](const Glib::ustring&, const Glib::ustring& signalName, const Glib::VariantContainerBase& parameters) {
        onSignal(signalName, parameters);
      });
  readCurrent();
}

DesktopColorPreference DesktopAppearancePortal::fromPortalValue(const Glib::VariantBase& value) {
  using Variant = runtime::GObjectRef<GVariant>;
  auto inner = Variant::retain(const_cast<GVariant*>(value.gobj()));
  // A value wrapped twice around uint32 1 takes two passes to reach the number.
  // g_variant_get_variant() returns a new reference, hence adopt here and retain for the borrowed
  // value above.
  while (inner && g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT))
    inner = Variant::adopt(g_variant_get_variant(inner.get()));
  if (!inner) return DesktopColorPreference::noPreference;
  const bool isNumber = g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32);
  // A number of another type, such as an int32 1, becomes 0 and so means no preference.
  const guint32 number = isNumber ? g_variant_get_uint32(inner.get()) : 0;
  if (number == 1) return DesktopColorPreference::preferDark;
  if (number == 2) return DesktopColorPreference::preferLight;
  return DesktopColorPreference::noPreference;
}

void DesktopAppearancePortal::readCurrent() {
  const auto arguments =
      Glib::VariantContainerBase::create_tuple({Glib::Variant<Glib::ustring>::create(appearanceNamespace),
                                                Glib::Variant<Glib::ustring>::create(colorSchemeKey)});
  try {
    const auto reply = proxy->call_sync("Read", arguments, static_cast<int>(readTimeout.count()));
    Glib::VariantBase value;
    reply.get_child(value, 0);
    preference = fromPortalValue(value);
  } catch (const Glib::Error& error) {
    reportUnavailable(error.what());
  }
}

void DesktopAppearancePortal::onSignal(const Glib::ustring& signalName, const Glib::VariantContainerBase& parameters) {
  // The type check is what makes the three indexed reads below valid: two strings, then a variant.
  if (signalName != "SettingChanged" || !parameters.is_of_type(Glib::VariantType("(ssv)"))) return;
  Glib::Variant<Glib::ustring> area, key;
  Glib::VariantBase value;
  parameters.get_child(area, 0);
  parameters.get_child(key, 1);
  parameters.get_child(value, 2);
  if (area.get() != appearanceNamespace || key.get() != colorSchemeKey) return;
  const auto next = fromPortalValue(value);
  if (next == preference) return;
  // Stored before the callback, because ColorSchemeMonitor ignores the argument and reads
  // current() instead.
  preference = next;
  if (changed) changed(preference);
}

} // namespace palvik
