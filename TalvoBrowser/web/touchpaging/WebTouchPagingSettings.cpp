/*
 * Reads and writes the three settings straight through the standard user defaults, with no copy
 * kept here, so a read after a write goes back to the store.
 */
#include "web/touchpaging/WebTouchPagingSettings.h"

#include "runtime/UserDefaults.h"

namespace {

runtime::UserDefaults& defaults() { return runtime::UserDefaults::standard(); }

} // namespace

bool WebTouchPagingSettings::isEnabled() { return defaults().boolValue(enabledKey, false); }

void WebTouchPagingSettings::setEnabled(bool enabled) { defaults().setBool(enabledKey, enabled); }

WebTouchPagingMode WebTouchPagingSettings::mode() {
  // The stored text is checked on every read, so an unknown layout name falls back to the default
  // instead of failing.
  return webTouchPagingModeFromRaw(defaults().stringValue(modeKey)).value_or(defaultWebTouchPagingMode);
}

void WebTouchPagingSettings::setMode(WebTouchPagingMode mode) { defaults().setString(modeKey, toRaw(mode)); }

bool WebTouchPagingSettings::isDirectionSwitched() { return defaults().boolValue(directionSwitchedKey, false); }

void WebTouchPagingSettings::setDirectionSwitched(bool switched) { defaults().setBool(directionSwitchedKey, switched); }
