/*
 * Turns UPower's presence and percentage properties into a level from 0 to 1, or -1 when none is
 * known. The proxy is made asynchronously, so level() answers -1 until it arrives. From then on,
 * one read of the cached properties and another on each property change update the stored level,
 * and listeners are told when it differs from the last one.
 */
#include "reader/chrome/ReaderBatteryProvider.h"

#include <giomm.h>

#include <algorithm>
#include <cmath>

namespace reader {

namespace {

constexpr const char* upowerName = "org.freedesktop.UPower";
constexpr const char* displayDevicePath = "/org/freedesktop/UPower/devices/DisplayDevice";
constexpr const char* deviceInterface = "org.freedesktop.UPower.Device";
constexpr double percentPerLevel = 100;

class UPowerBatteryProvider : public ReaderBatteryProvider {
public:
  UPowerBatteryProvider() {
    Gio::DBus::Proxy::create_for_bus(
        Gio::DBus::BusType::SYSTEM, upowerName, displayDevicePath, deviceInterface,
        [this](const Glib::RefPtr<Gio::AsyncResult>& result) {
          try {
            proxy = Gio::DBus::Proxy::create_for_bus_finish(result);
          } catch (const Glib::Error&) {
            return; // no system bus or no UPower: no level
          }
          proxy->signal_properties_changed().connect(
              [this](const Gio::DBus::Proxy::MapChangedProperties&, const std::vector<Glib::ustring>&) { read(); });
          // The signal reports later changes, so the values already in the cache have to be read
          // once here.
          read();
        },
        Glib::RefPtr<Gio::DBus::InterfaceInfo>(), Gio::DBus::ProxyFlags::DO_NOT_AUTO_START);
  }

  double level() const override { return currentLevel; }

private:
  void read() {
    double next = -1;
    Glib::VariantBase present;
    Glib::VariantBase percentage;
    proxy->get_cached_property(present, "IsPresent");
    proxy->get_cached_property(percentage, "Percentage");
    // A property missing from the cache leaves its variant empty. The types are tested first
    // because cast_dynamic throws on a mismatch.
    if (present && percentage && present.is_of_type(Glib::VARIANT_TYPE_BOOL) &&
        percentage.is_of_type(Glib::VARIANT_TYPE_DOUBLE) &&
        Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(present).get()) {
      const double percent = Glib::VariantBase::cast_dynamic<Glib::Variant<double>>(percentage).get();
      // 57 becomes 0.57 and 104 is held to 1. A NaN would pass through clamp, so a value that
      // isn't finite leaves -1.
      if (std::isfinite(percent)) next = std::clamp(percent, 0.0, percentPerLevel) / percentPerLevel;
    }
    if (next == currentLevel) return;
    currentLevel = next;
    changed.emit();
  }

  Glib::RefPtr<Gio::DBus::Proxy> proxy;
  double currentLevel = -1;
};

} // namespace

ReaderBatteryProvider& ReaderBatteryProvider::system() {
  // Lives until the process exits, which keeps the this captured by the D-Bus callbacks valid.
  static UPowerBatteryProvider provider;
  return provider;
}

} // namespace reader
