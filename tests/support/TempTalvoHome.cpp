#include "support/TempTalvoHome.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <vector>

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

// The web engine's persistent session is made once per process, in the home
// set when the first page needed it, and its web processes bind-mount folders
// inside it for every page made later. Those folders outlive the home that held
// them: they go when the test program ends.
constexpr std::array<const char*, 2> engineFolders{"data/WebKit", "cache/WebKit"};

class RemovedAtExit {
public:
  static RemovedAtExit& shared() {
    static RemovedAtExit instance;
    return instance;
  }
  void add(fs::path folder) {
    std::lock_guard lock(mutex);
    folders.push_back(std::move(folder));
  }
  ~RemovedAtExit() {
    std::error_code ec;
    for (const auto& folder : folders) fs::remove_all(folder, ec);
  }

private:
  std::mutex mutex;
  std::vector<fs::path> folders;
};

bool isEngineFolder(const fs::path& root, const fs::path& entry) {
  for (const char* folder : engineFolders)
    if (entry == root / folder) return true;
  return false;
}

bool holdsEngineFolder(const fs::path& root, const fs::path& entry) {
  for (const char* folder : engineFolders)
    if ((root / folder).parent_path() == entry) return true;
  return false;
}

// Removes everything under `folder` but the engine's folders; true when one was kept.
bool removeAllButEngineFolders(const fs::path& root, const fs::path& folder) {
  bool kept = false;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (isEngineFolder(root, entry.path())) {
      kept = true;
    } else if (holdsEngineFolder(root, entry.path()) && entry.is_directory(ec) && !entry.is_symlink(ec)) {
      kept = removeAllButEngineFolders(root, entry.path()) || kept;
    } else {
      fs::remove_all(entry.path(), ec);
    }
  }
  return kept;
}
} // namespace

TempTalvoHome::TempTalvoHome() : root(makeTempDir("talvo-home-XXXXXX")) {
  if (const char* old = std::getenv("TALVO_HOME")) previous = old;
  g_setenv("TALVO_HOME", root.c_str(), TRUE);
}

TempTalvoHome::~TempTalvoHome() {
  if (previous) g_setenv("TALVO_HOME", previous->c_str(), TRUE);
  else g_unsetenv("TALVO_HOME");
  if (removeAllButEngineFolders(root, root)) {
    RemovedAtExit::shared().add(root);
  } else {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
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
