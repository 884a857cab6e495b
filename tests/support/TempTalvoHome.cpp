#include "support/TempTalvoHome.h"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace fs = std::filesystem;

namespace {
fs::path makeTempDir(const char* pattern) {
  GError* error = nullptr;
  gchar* dir = g_dir_make_tmp(pattern, &error);
  if (!dir) {
    std::string message = error ? error->message : "unknown";
    g_clear_error(&error);
    throw std::runtime_error("cannot make temporary folder: " + message);
  }
  fs::path path(dir);
  g_free(dir);
  return path;
}
} // namespace

TempTalvoHome::TempTalvoHome() : root(makeTempDir("talvo-home-XXXXXX")) {
  if (const char* old = std::getenv("TALVO_HOME")) previous = old;
  g_setenv("TALVO_HOME", root.c_str(), TRUE);
}

TempTalvoHome::~TempTalvoHome() {
  if (previous) g_setenv("TALVO_HOME", previous->c_str(), TRUE);
  else g_unsetenv("TALVO_HOME");
  std::error_code ec;
  fs::remove_all(root, ec);
}

TempFolder::TempFolder() : root(makeTempDir("talvo-test-XXXXXX")) {}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(root, ec);
}

fs::path TempFolder::write(const std::string& name, const std::string& bytes) const {
  const fs::path target = root / name;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return target;
}

} // namespace testsupport
