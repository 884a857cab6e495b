#pragma once
// What a window leaves behind when the user closes it while the program goes
// on: its snapshot is deleted, so its tabs never come back. The regular-session
// text that a lone window falls back to must not keep the closed window's tabs
// either: when it still holds them, it takes a remaining window's snapshot.
#include <optional>
#include <string>
#include <string_view>

#include "ledrum/BrowserSceneSessionStore.h"
#include "runtime/UserDefaults.h"

// remainingScene: the window that now stands for the program (the most
// recently active one left), or none.
void forgetClosedSceneSnapshot(const ledrum::BrowserSceneSessionStore& store, runtime::UserDefaults& defaults,
                               std::string_view closedScene, const std::optional<std::string>& remainingScene);
