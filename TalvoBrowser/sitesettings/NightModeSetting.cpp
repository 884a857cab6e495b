/*
 * Both calls go straight to the standard defaults, so no cached value needs refreshing.
 */
#include "sitesettings/NightModeSetting.h"

#include "runtime/UserDefaults.h"

bool NightModeSetting::isEnabled() { return runtime::UserDefaults::standard().boolValue(defaultsKey, false); }

void NightModeSetting::setEnabled(bool enabled) { runtime::UserDefaults::standard().setBool(defaultsKey, enabled); }
