/*
 * Works out where the program's files and the user's folders are. A non-empty TALVO_HOME moves all
 * of them beneath one directory; otherwise data, config and caches go under the user's XDG
 * directories, and the rest use the desktop's special folders. The variable is read on each call,
 * and nothing here creates a directory.
 */
#include "runtime/AppFolders.h"

#include <glib.h>

#include <cstdlib>

namespace runtime {
namespace {

constexpr const char* appName = "TalvoBrowser";

std::filesystem::path resolve(const char* homeSubfolder, const char* xdgFolder) {
  // An empty value counts as unset. With /tmp/t, data() gives /tmp/t/data, without the appName
  // level that separates programs in the shared XDG directories.
  if (const char* home = std::getenv("TALVO_HOME"); home && *home) {
    return std::filesystem::path(home) / homeSubfolder;
  }
  return std::filesystem::path(xdgFolder) / appName;
}

} // namespace

std::filesystem::path AppFolders::data() { return resolve("data", g_get_user_data_dir()); }
std::filesystem::path AppFolders::config() { return resolve("config", g_get_user_config_dir()); }
std::filesystem::path AppFolders::caches() { return resolve("cache", g_get_user_cache_dir()); }

std::filesystem::path AppFolders::pictures() {
  if (const char* home = std::getenv("TALVO_HOME"); home && *home) return std::filesystem::path(home) / "Pictures";
  // GLib returns null when this folder is not configured, which leads to the fixed name under the
  // home directory.
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES); folder && *folder) return folder;
  return std::filesystem::path(g_get_home_dir()) / "Pictures";
}

std::filesystem::path AppFolders::documents() {
  if (const char* home = std::getenv("TALVO_HOME"); home && *home) return std::filesystem::path(home) / "Documents";
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); folder && *folder) return folder;
  return std::filesystem::path(g_get_home_dir()) / "Documents";
}

std::filesystem::path AppFolders::downloads() {
  if (const char* home = std::getenv("TALVO_HOME"); home && *home) return std::filesystem::path(home) / "Downloads";
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); folder && *folder) return folder;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

} // namespace runtime
