#pragma once
// The scene identifiers of the open windows, in opening order, kept in
// "window-scenes.json" in the data folder so the next start reopens them.
// One owner per process (the application object).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class WindowSceneList {
public:
  explicit WindowSceneList(std::filesystem::path file);
  static std::filesystem::path defaultPath();

  // The saved identifiers (only well-formed ones). An unreadable file is moved
  // aside, announced, and reported through movedAsidePath().
  std::vector<std::string> load();
  bool save(const std::vector<std::string>& identifiers);

  const std::optional<std::filesystem::path>& movedAsidePath() const { return movedAside; }

private:
  void setAside();

  std::filesystem::path file;
  std::optional<std::filesystem::path> movedAside;
};
