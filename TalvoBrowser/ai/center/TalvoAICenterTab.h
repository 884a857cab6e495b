#pragma once
// The three tabs of the AI centre, in picker order.
#include <array>
#include <optional>
#include <string_view>

#include "language/LocalizationKey.h"

enum class TalvoAICenterTab { settings, history, chat };

inline constexpr std::array<TalvoAICenterTab, 3> allTalvoAICenterTabs{TalvoAICenterTab::settings,
                                                                      TalvoAICenterTab::history, TalvoAICenterTab::chat};

constexpr std::string_view toRaw(TalvoAICenterTab tab) {
  switch (tab) {
  case TalvoAICenterTab::settings: return "settings";
  case TalvoAICenterTab::history: return "history";
  case TalvoAICenterTab::chat: return "chat";
  }
  return {};
}

constexpr std::optional<TalvoAICenterTab> talvoAICenterTabFromRaw(std::string_view raw) {
  for (const auto tab : allTalvoAICenterTabs)
    if (toRaw(tab) == raw) return tab;
  return std::nullopt;
}

// The segment's label; also the header title of the settings and history tabs.
constexpr std::string_view labelKey(TalvoAICenterTab tab) {
  switch (tab) {
  case TalvoAICenterTab::settings: return l10nKey("ai.settings");
  case TalvoAICenterTab::history: return l10nKey("ai.history");
  case TalvoAICenterTab::chat: return l10nKey("ai.chat");
  }
  return {};
}
