#pragma once
// The scene identifiers of the open windows, in opening order, kept in
// "window-scenes.json" in the data folder so the next start reopens them.
// One owner per process (the application object). Written on a worker thread,
// in order; the list saved counts as the file's content for every reader in
// this process at once, and quitting waits for the write.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ledrum::detail {
class FileSlot;
}

class WindowSceneList {
public:
  explicit WindowSceneList(std::filesystem::path file);
  static std::filesystem::path defaultPath();

  // The saved identifiers (only well-formed ones). A damaged file is moved
  // aside, announced with the windows it still named, and reported through
  // movedAsidePath().
  std::vector<std::string> load();
  // Queues the write; a refused one is told as the stores' are.
  void save(const std::vector<std::string>& identifiers);

  const std::optional<std::filesystem::path>& movedAsidePath() const { return movedAside; }

private:
  // `kept`: the windows still read from it.
  void setAside(std::size_t kept = 0);

  std::filesystem::path file;
  std::shared_ptr<ledrum::detail::FileSlot> slot;
  std::optional<std::filesystem::path> movedAside;
};
