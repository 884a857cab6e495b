/*
 * Reads the closed window's snapshot first, because the regular-session text can only be matched
 * against it before it is deleted.
 */
#include "app/scene/ClosedSceneSnapshot.h"

#include <glib.h>

#include "window/SceneSnapshotKeeper.h"

void forgetClosedSceneSnapshot(const ledrum::BrowserSceneSessionStore& store, runtime::UserDefaults& defaults,
                               std::string_view closedScene, const std::optional<std::string>& remainingScene) {
  const auto closed = store.loadSnapshot(closedScene);
  // With no stored snapshot, the regular-session text stays as it is.
  if (!closed) return;
  const char* key = SceneSnapshotKeeper::regularSessionKey;
  if (defaults.optionalString(key) == *closed) {
    const auto replacement = remainingScene ? store.loadSnapshot(*remainingScene) : std::nullopt;
    // Without a remaining window, or when that window has no snapshot, the key is removed.
    if (replacement) defaults.setString(key, *replacement);
    else defaults.remove(key);
  }
  if (auto removed = store.removeSnapshot(closedScene); !removed) {
    g_warning("the snapshot of closed window %.*s could not be deleted", static_cast<int>(closedScene.size()),
              closedScene.data());
  }
}
