/*
 * Looks up one installed .desktop entry and asks GIO to store it as the default for each listed
 * content type, touching none of them when the entry is missing.
 */
#include "app/compat/DefaultBrowser.h"

#include <gio/gdesktopappinfo.h>

#include "runtime/GLibOwnership.h"

std::string_view toRaw(DefaultBrowserError error) {
  switch (error) {
  case DefaultBrowserError::applicationNotFound: return "applicationNotFound";
  case DefaultBrowserError::notStored: return "notStored";
  }
  return "";
}

std::expected<void, DefaultBrowserError> makeDefaultBrowser(const std::string& desktopFileID) {
  const auto info = runtime::GObjectRef<GDesktopAppInfo>::adopt(g_desktop_app_info_new(desktopFileID.c_str()));
  if (!info) return std::unexpected(DefaultBrowserError::applicationNotFound);
  bool stored = true;
  for (const char* type : webContentTypes) {
    runtime::GLibError error;
    // One failure does not end the loop: the other types may well be stored although the result is
    // notStored.
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type, error.out())) {
      g_warning("default handler for %s not stored: %s", type, error ? error->message : "");
      stored = false;
    }
  }
  if (!stored) return std::unexpected(DefaultBrowserError::notStored);
  return {};
}
