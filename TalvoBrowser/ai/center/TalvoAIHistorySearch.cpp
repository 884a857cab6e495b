/*
 * Finds chats by plain substring search over case-folded text. filtered() trims and folds the
 * search, then walks the history and looks for it in the folded fields of each entry.
 * foldedFields() fills a cache keyed by entry id, which prepare() can warm beforehand and
 * filtered() prunes once it outgrows the history. A cached entry is not folded again, so an id has
 * to stand for the same texts for as long as it stays cached.
 */
#include "ai/center/TalvoAIHistorySearch.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_set>

#include "browser-model/UnicodeText.h"

namespace {

// Measured in UTF-8 bytes, not characters: four two-byte letters just fit.
constexpr std::size_t shortRun = 8;
constexpr std::size_t shortRunCacheLimit = 4096;

bool isASCII(unsigned char byte) { return byte < 0x80; }

void appendFolded(std::string& out, std::string_view text) {
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.foldCase();
  unicode.toUTF8String(out);
}

} // namespace

std::string TalvoAIHistorySearch::folded(std::string_view text) {
  // Folding is per character: ASCII runs fold by themselves, the rest through ICU.
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (isASCII(static_cast<unsigned char>(text[at]))) {
      const char c = text[at++];
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && !isASCII(static_cast<unsigned char>(text[at]))) ++at;
    const auto run = text.substr(start, at - start);
    // Short runs (an accented letter, a symbol) repeat all through a text: each is folded once.
    if (run.size() > shortRun) {
      appendFolded(out, run);
      continue;
    }
    thread_local std::unordered_map<std::string, std::string> shortRuns;
    // Cleared before the insertion, so the entry used below outlives the clearing and the map
    // stays bounded.
    if (shortRuns.size() > shortRunCacheLimit) shortRuns.clear();
    auto [found, inserted] = shortRuns.try_emplace(std::string(run));
    if (inserted) appendFolded(found->second, run);
    out += found->second;
  }
  return out;
}

void TalvoAIHistorySearch::prepare(const std::vector<TalvoAIHistoryEntry>& history) {
  for (const auto& entry : history) foldedFields(entry);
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
  // A blank search finds every chat and leaves the cache as it is.
  if (needle.empty()) return history;
  // Chats no longer in the history leave the cache.
  if (cache.size() > history.size()) {
    // Stale ids can remain while the cache is no larger than the history. They cost memory but
    // never give a result, because the search below walks the history and not the cache.
    std::unordered_set<std::string> ids;
    for (const auto& entry : history) ids.insert(entry.id.uuidString());
    std::erase_if(cache, [&](const auto& item) { return !ids.contains(item.first); });
  }
  const std::string foldedNeedle = folded(needle);
  std::vector<TalvoAIHistoryEntry> found;
  for (const auto& entry : history) {
    const auto& fields = foldedFields(entry);
    // Fields are searched one by one, so a match cannot run from the title into the address.
    if (std::any_of(fields.begin(), fields.end(),
                    [&](const std::string& field) { return field.find(foldedNeedle) != std::string::npos; }))
      found.push_back(entry);
  }
  return found;
}
