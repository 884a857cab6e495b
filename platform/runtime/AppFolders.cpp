#include "runtime/AppFolders.h"

#include <glib.h>

#include <cstdlib>

namespace runtime {
namespace {

constexpr const char* appName = "TalvoBrowser";

std::filesystem::path resolve(const char* homeSubfolder, const char* xdgFolder) {
  if (const char* home = std::getenv("TALVO_HOME"); home && *home) {
    return std::filesystem::path(home) / homeSubfolder;
  }
  return std::filesystem::path(xdgFolder) / appName;
}

} // namespace

std::filesystem::path AppFolders::data() { return resolve("data", g_get_user_data_dir()); }
std::filesystem::path AppFolders::config() { return resolve("config", g_get_user_config_dir()); }
std::filesystem::path AppFolders::caches() { return resolve("cache", g_get_user_cache_dir()); }

} // namespace runtime
