#pragma once
// Which recorded chats a search text finds: the text trimmed, then looked
// for in the page title, the page address and every message, ignoring letter
// case but not accents. Keeps the store's order. The case-folded texts of each
// chat are kept between keystrokes (a chat never changes once recorded).
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ai/TalvoAIModels.h"

class TalvoAIHistorySearch {
public:
  std::vector<TalvoAIHistoryEntry> filtered(const std::vector<TalvoAIHistoryEntry>& history, std::string_view search);

  // Folds every chat's texts ahead of the first keystroke.
  void prepare(const std::vector<TalvoAIHistoryEntry>& history);
  // Full Unicode case folding of UTF-8 text.
  static std::string folded(std::string_view text);

private:
  const std::vector<std::string>& foldedFields(const TalvoAIHistoryEntry& entry);

  std::unordered_map<std::string, std::vector<std::string>> cache; // by entry id
};
