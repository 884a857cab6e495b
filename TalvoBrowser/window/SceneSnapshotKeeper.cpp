#include "window/SceneSnapshotKeeper.h"

#include "foundation/Date.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "runtime/FileStorage.h"

#include <fmt/format.h>

SceneSnapshotKeeper::SceneSnapshotKeeper(ledrum::BrowserSceneSessionStore sessionStore,
                                         runtime::UserDefaults& userDefaults)
    : store(std::move(sessionStore)), defaults(userDefaults) {}

bool SceneSnapshotKeeper::restoreIfNeeded(std::string_view sceneIdentifier, std::size_t connectedWindows,
                                          const std::function<void(std::string_view)>& restore) {
  if (restored) return false;
  scene = std::string(sceneIdentifier);
  std::string text;
  // Without an identifier the window has no entry of its own in the store.
  if (sceneIdentifier.empty()) scene.reset();
  if (auto stored = scene ? store.loadSnapshot(*scene) : std::nullopt) text = std::move(*stored);
  // A window opened beside others never takes over the shared fallback text.
  else if (connectedWindows <= 1)
    text = defaults.stringValue(regularSessionKey);
  if (scene && !text.empty() && !ledrum::BrowserSessionSnapshotCodec::decode(text)) keepAside(text);
  if (restore) restore(text);
  restored = true;
  return true;
}

void SceneSnapshotKeeper::save(const std::string& snapshot) {
  if (!restored || snapshot.empty()) return;
  // Written on worker threads: a page's load changes the session several times
  // while the window has its first page to show, and each write ends in a disk
  // flush. Readers in this process see the text at once; quitting waits for it.
  defaults.setJsonInBackground(regularSessionKey, snapshot);
  if (scene) (void)store.saveSnapshotInBackground(snapshot, *scene);
}

std::string SceneSnapshotKeeper::shownBookEntry() const {
  return scene ? fmt::format("{}.{}", shownBookKey, *scene) : std::string(shownBookKey);
}

std::optional<std::string> SceneSnapshotKeeper::shownBook() const {
  if (!restored) return std::nullopt;
  auto book = defaults.stringValue(shownBookEntry());
  if (book.empty()) return std::nullopt;
  return book;
}

void SceneSnapshotKeeper::saveShownBook(const std::optional<std::string>& bookID) {
  if (!restored) return;
  if (bookID)
    defaults.setString(shownBookEntry(), *bookID);
  else if (!defaults.stringValue(shownBookEntry()).empty())
    defaults.remove(shownBookEntry());
}

void SceneSnapshotKeeper::keepAside(std::string_view text) {
  const auto folder = store.filePath().parent_path();
  // The identifier comes from a stored list: keep only plain characters in the file name.
  std::string name;
  for (char c : *scene) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') name += c;
  }
  if (name.empty()) name = "scene";
  const auto path = folder / fmt::format("{}.unreadable-{}.json", name,
                                         static_cast<long long>(foundation::Date::now().timeIntervalSince1970()));
  if (runtime::writeFileAtomically(path, text)) setAside = path;
}
