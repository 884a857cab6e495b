// Making the program the default browser writes the three web types, with the
// program's own .desktop file, into the user's "mimeapps.list" under
// XDG_CONFIG_HOME and nothing anywhere else; without an installed .desktop
// file nothing is written and the failure is told.
#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/compat/DefaultBrowser.h"

namespace {
namespace fs = std::filesystem;

// Private HOME and XDG folders, set before main so GIO reads them from the start.
struct PrivateDesktop {
  fs::path root;

  PrivateDesktop() {
    gchar* dir = g_dir_make_tmp("talvo-default-browser-XXXXXX", nullptr);
    root = dir;
    g_free(dir);
    for (const char* folder : {"home", "config", "data/applications", "system", "bin"})
      fs::create_directories(root / folder);
    fs::copy_file(TALVO_DESKTOP_FILE, root / "data" / "applications" / programDesktopFileID);
    // GIO takes a .desktop file only when its program is on the PATH.
    std::ofstream(root / "bin" / "TalvoBrowser") << "#!/bin/sh\n";
    fs::permissions(root / "bin" / "TalvoBrowser", fs::perms::owner_all);
    g_setenv("PATH", ((root / "bin").string() + ":" + g_getenv("PATH")).c_str(), TRUE);
    g_setenv("HOME", (root / "home").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (root / "config").c_str(), TRUE);
    g_setenv("XDG_DATA_HOME", (root / "data").c_str(), TRUE);
    g_setenv("XDG_DATA_DIRS", (root / "system").c_str(), TRUE);
    g_setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), TRUE);
  }
  ~PrivateDesktop() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::set<std::string> files() const {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file()) found.insert(fs::relative(entry.path(), root).string());
    return found;
  }
};

PrivateDesktop desktop;

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(DefaultBrowser, AnUnknownProgramWritesNothing) {
  const auto before = desktop.files();
  const auto result = makeDefaultBrowser("no-such-program.desktop");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), DefaultBrowserError::applicationNotFound);
  EXPECT_EQ(desktop.files(), before);
}

TEST(DefaultBrowser, TheChoiceGoesIntoTheUsersMimeAppsListOnly) {
  const auto before = desktop.files();
  const auto result = makeDefaultBrowser();
  ASSERT_TRUE(result.has_value()) << toRaw(result.error());
  auto after = desktop.files();
  for (const auto& file : before) after.erase(file);
  EXPECT_EQ(after, (std::set<std::string>{"config/mimeapps.list"}));

  GKeyFile* list = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(list, (desktop.root / "config" / "mimeapps.list").c_str(), G_KEY_FILE_NONE,
                                        nullptr))
      << read(desktop.root / "config" / "mimeapps.list");
  for (const char* type : webContentTypes) {
    gchar* chosen = g_key_file_get_string(list, "Default Applications", type, nullptr);
    EXPECT_STREQ(chosen, programDesktopFileID) << type;
    g_free(chosen);
  }
  g_key_file_free(list);
}

} // namespace
