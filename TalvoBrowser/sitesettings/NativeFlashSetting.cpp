/*
 * Reads and writes one boolean in the standard defaults, so callers hold no copy themselves.
 */
#include "sitesettings/NativeFlashSetting.h"

#include "runtime/UserDefaults.h"

bool NativeFlashSetting::isPreferred() { return runtime::UserDefaults::standard().boolValue(defaultsKey, false); }

void NativeFlashSetting::setPreferred(bool preferred) {
  runtime::UserDefaults::standard().setBool(defaultsKey, preferred);
}
