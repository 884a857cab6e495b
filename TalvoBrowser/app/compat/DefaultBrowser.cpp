#include "app/compat/DefaultBrowser.h"

#include <gio/gdesktopappinfo.h>

std::string_view toRaw(DefaultBrowserError error) {
  switch (error) {
  case DefaultBrowserError::applicationNotFound: return "applicationNotFound";
  case DefaultBrowserError::notStored: return "notStored";
  }
  return "";
}

std::expected<void, DefaultBrowserError> makeDefaultBrowser(const std::string& desktopFileID) {
  GDesktopAppInfo* info = g_desktop_app_info_new(desktopFileID.c_str());
  if (!info) return std::unexpected(DefaultBrowserError::applicationNotFound);
  bool stored = true;
  for (const char* type : webContentTypes) {
    GError* error = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info), type, &error)) {
      g_warning("default handler for %s not stored: %s", type, error ? error->message : "");
      g_clear_error(&error);
      stored = false;
    }
  }
  g_object_unref(info);
  if (!stored) return std::unexpected(DefaultBrowserError::notStored);
  return {};
}
