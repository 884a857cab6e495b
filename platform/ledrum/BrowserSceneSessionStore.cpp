/*
 * Keeps one text per scene identifier as a map inside a single JSON object, and leaves the file
 * itself to a StoreFile that copies of the store share. A save first compares the new text with
 * the one held, then hands StoreFile a change that sets a single key, so other scenes' entries are
 * not touched. Foreground and background saves take one private path and differ only in the update
 * call that ends it.
 */
#include "ledrum/BrowserSceneSessionStore.h"

#include <map>

#include "ledrum/StoreFile.h"
#include "runtime/AppFolders.h"

namespace ledrum {
namespace detail {

struct SceneSessionTraits {
  using Value = std::map<std::string, std::string>;

  static Value empty() { return {}; }

  // A missing or null list is an empty store, not a problem. Entries that are not text are skipped
  // and the rest kept, with only the first problem reported: {"a":"x","b":3} yields a alone and
  // "snapshot of b is not text".
  static Value decode(const foundation::Json& document, std::string& problem) {
    Value value;
    const auto it = document.find("snapshots");
    if (it == document.end() || it->is_null()) return value;
    if (!it->is_object()) {
      problem = "snapshots is not an object";
      return value;
    }
    for (const auto& [scene, snapshot] : it->items()) {
      if (snapshot.is_string())
        value.emplace(scene, snapshot.get<std::string>());
      else if (problem.empty())
        problem = "snapshot of " + scene + " is not text";
    }
    return value;
  }

  static std::expected<foundation::Json, std::string> encode(const Value& value) {
    foundation::Json snapshots = foundation::Json::object();
    for (const auto& [scene, snapshot] : value) snapshots[scene] = snapshot;
    return foundation::Json{{"snapshots", std::move(snapshots)}};
  }

  // Takes our map whole, with no merge per scene. The store changes the file only through updates
  // of one key, not by saving a map it has held on to.
  static Value merge(const Value&, const Value& ours, const Value&) { return ours; }
};

} // namespace detail

// A given location replaces the folder only; the file name is still appended to it.
BrowserSceneSessionStore::BrowserSceneSessionStore(std::optional<std::filesystem::path> location)
    : file(std::make_shared<detail::StoreFile<detail::SceneSessionTraits>>(
          location.value_or(runtime::AppFolders::data() / folderName) / fileName, runtime::StoredData::openTabs)) {}

std::optional<std::string> BrowserSceneSessionStore::loadSnapshot(std::string_view sceneIdentifier) const {
  const auto snapshots = file->peek();
  const auto it = snapshots.find(std::string(sceneIdentifier));
  if (it == snapshots.end()) return std::nullopt;
  return it->second;
}

std::expected<void, StoreError> BrowserSceneSessionStore::saveSnapshot(std::string_view snapshot,
                                                                       std::string_view sceneIdentifier) const {
  return saveSnapshot(snapshot, sceneIdentifier, false);
}

std::expected<void, StoreError>
BrowserSceneSessionStore::saveSnapshotInBackground(std::string_view snapshot, std::string_view sceneIdentifier) const {
  return saveSnapshot(snapshot, sceneIdentifier, true);
}

// A scene with nothing stored compares unequal to any text, so its first save gets past the check
// below.
std::expected<void, StoreError> BrowserSceneSessionStore::saveSnapshot(std::string_view snapshot,
                                                                       std::string_view sceneIdentifier,
                                                                       bool inBackground) const {
  if (snapshot.empty()) return {};
  // Every session change saves; many leave the text as it was (a tab selected
  // again, the same title): writing would only cost a disk flush.
  if (loadSnapshot(sceneIdentifier) == snapshot) return {};
  // Captures the arguments by reference, so the change is valid only while this call runs.
  const auto change = [&](detail::SceneSessionTraits::Value& snapshots) {
    snapshots[std::string(sceneIdentifier)] = std::string(snapshot);
  };
  return inBackground ? file->updateInBackground(change) : file->update(change);
}

std::expected<void, StoreError> BrowserSceneSessionStore::removeSnapshot(std::string_view sceneIdentifier) const {
  if (!loadSnapshot(sceneIdentifier)) return {};
  return file->update(
      [&](detail::SceneSessionTraits::Value& snapshots) { snapshots.erase(std::string(sceneIdentifier)); });
}

std::filesystem::path BrowserSceneSessionStore::filePath() const { return file->path(); }

std::optional<StoreIssue> BrowserSceneSessionStore::lastIssue() const { return file->lastIssue(); }

} // namespace ledrum
