#pragma once
// Each window's session snapshot, keyed by the window's scene identifier:
// SceneSessions/scene-sessions-v1.json in the application's data folder.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ledrum/StoreError.h"

namespace ledrum {

namespace detail {
template <class Traits>
class StoreFile;
struct SceneSessionTraits;
} // namespace detail

class BrowserSceneSessionStore {
public:
  static constexpr const char* folderName = "SceneSessions";
  static constexpr const char* fileName = "scene-sessions-v1.json";

  explicit BrowserSceneSessionStore(std::optional<std::filesystem::path> location = std::nullopt);

  // The snapshot last saved for the scene, or none. Does not fail.
  std::optional<std::string> loadSnapshot(std::string_view sceneIdentifier) const;
  // Keeps the text for the scene; other scenes' snapshots are re-read and kept.
  // An empty text (a session that could not be encoded) leaves the stored one;
  // the text already stored for the scene is not written again.
  std::expected<void, StoreError> saveSnapshot(std::string_view snapshot, std::string_view sceneIdentifier) const;
  // The same, with the file written on a worker thread: the text counts as
  // stored at once for every reader in this process, and quitting waits for it.
  std::expected<void, StoreError> saveSnapshotInBackground(std::string_view snapshot,
                                                           std::string_view sceneIdentifier) const;
  // Forgets the scene's snapshot (its window was closed for good); other
  // scenes' snapshots are re-read and kept. Nothing is written when the scene
  // has none.
  std::expected<void, StoreError> removeSnapshot(std::string_view sceneIdentifier) const;

  std::filesystem::path filePath() const;
  std::optional<StoreIssue> lastIssue() const;

private:
  std::expected<void, StoreError> saveSnapshot(std::string_view snapshot, std::string_view sceneIdentifier,
                                               bool inBackground) const;

  std::shared_ptr<detail::StoreFile<detail::SceneSessionTraits>> file;
};

} // namespace ledrum
