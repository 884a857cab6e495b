#include "ai/center/TalvoAIHistorySearch.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_set>

#include "browser-model/UnicodeText.h"

std::string TalvoAIHistorySearch::folded(std::string_view text) {
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.foldCase();
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

const std::vector<std::string>& TalvoAIHistorySearch::foldedFields(const TalvoAIHistoryEntry& entry) {
  auto [found, inserted] = cache.try_emplace(entry.id.uuidString());
  if (inserted) {
    auto& fields = found->second;
    fields.reserve(entry.messages.size() + 2);
    fields.push_back(folded(entry.pageTitle));
    fields.push_back(folded(entry.pageURL));
    for (const auto& message : entry.messages) fields.push_back(folded(message.content));
  }
  return found->second;
}

std::vector<TalvoAIHistoryEntry> TalvoAIHistorySearch::filtered(const std::vector<TalvoAIHistoryEntry>& history,
                                                                std::string_view search) {
  const std::string_view needle = ostrel::text::trimmingWhiteSpace(search);
  if (needle.empty()) return history;
  // Chats no longer in the history leave the cache.
  if (cache.size() > history.size()) {
    std::unordered_set<std::string> ids;
    for (const auto& entry : history) ids.insert(entry.id.uuidString());
    std::erase_if(cache, [&](const auto& item) { return !ids.contains(item.first); });
  }
  const std::string foldedNeedle = folded(needle);
  std::vector<TalvoAIHistoryEntry> found;
  for (const auto& entry : history) {
    const auto& fields = foldedFields(entry);
    if (std::any_of(fields.begin(), fields.end(),
                    [&](const std::string& field) { return field.find(foldedNeedle) != std::string::npos; }))
      found.push_back(entry);
  }
  return found;
}
