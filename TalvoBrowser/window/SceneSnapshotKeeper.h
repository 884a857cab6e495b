#pragma once
// When a window restores its session and where it saves it: the scene session
// store keyed by the window's scene identifier, and the regular-session text
// that a window alone falls back to. The restore runs once; nothing is saved
// before it, so a fresh session never replaces a stored one. An empty text (a
// session that could not be encoded) is never saved, and a stored text that
// does not decode is copied aside before the next save replaces it. Saves are
// written off the main thread, in order.
#include "ledrum/BrowserSceneSessionStore.h"
#include "runtime/UserDefaults.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class SceneSnapshotKeeper {
public:
  static constexpr const char* regularSessionKey = "talvo.browser.regular-session.v1";
  // The book shown over the page, under this followed by "." and the scene identifier.
  static constexpr const char* shownBookKey = "talvo.reader.shown-book.v1";

  SceneSnapshotKeeper(ledrum::BrowserSceneSessionStore store, runtime::UserDefaults& defaults);

  bool hasRestoredScene() const { return restored; }
  const std::optional<std::string>& sceneIdentifier() const { return scene; }

  // Hands the stored text (possibly empty) to restore, once per window.
  // connectedWindows counts this window too. Returns false when already restored.
  bool restoreIfNeeded(std::string_view sceneIdentifier, std::size_t connectedWindows,
                       const std::function<void(std::string_view)>& restore);
  void save(const std::string& snapshot);
  // The library identifier of the book the window showed last, kept per scene
  // like its session; nothing is kept before the restore.
  std::optional<std::string> shownBook() const;
  void saveShownBook(const std::optional<std::string>& bookID);
  // Where the last undecodable stored text was kept, if any.
  const std::optional<std::filesystem::path>& setAsidePath() const { return setAside; }

private:
  void keepAside(std::string_view text);
  std::string shownBookEntry() const;

  ledrum::BrowserSceneSessionStore store;
  runtime::UserDefaults& defaults;
  bool restored = false;
  std::optional<std::string> scene;
  std::optional<std::filesystem::path> setAside;
};
