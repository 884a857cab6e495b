#pragma once
// A fresh TALVO_HOME for one test: every store, default and cache the test
// touches lands in a temporary folder that is removed afterwards. The web
// engine's own folders in it stay until the test program ends: the engine's
// session, made once per process, keeps using them.
#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

class TempTalvoHome {
public:
  TempTalvoHome();
  ~TempTalvoHome();
  TempTalvoHome(const TempTalvoHome&) = delete;
  TempTalvoHome& operator=(const TempTalvoHome&) = delete;

  const std::filesystem::path& path() const { return root; }

private:
  std::filesystem::path root;
  std::optional<std::string> previous;
};

// A temporary folder for files a test makes itself.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return root; }
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;

private:
  std::filesystem::path root;
};

} // namespace testsupport
