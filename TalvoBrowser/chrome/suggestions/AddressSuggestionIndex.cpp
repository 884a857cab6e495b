#include "chrome/suggestions/AddressSuggestionIndex.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <unordered_set>

std::string AddressSuggestionIndex::foldCase(std::string_view text) {
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.foldCase(U_FOLD_CASE_DEFAULT);
  std::string folded;
  unicode.toUTF8String(folded);
  return folded;
}

AddressSuggestionIndex::Entry AddressSuggestionIndex::entry(const std::string& title, const foundation::URL& url) {
  const std::string address = url.string();
  return Entry{AddressInputSuggestion{title, url}, address, foldCase(title), foldCase(address)};
}

void AddressSuggestionIndex::setBookmarks(const std::vector<ostrel::BrowserBookmark>& list) {
  bookmarks.clear();
  bookmarks.reserve(list.size());
  for (const auto& bookmark : list) bookmarks.push_back(entry(bookmark.title, bookmark.url));
}

void AddressSuggestionIndex::setHistory(const std::vector<ostrel::BrowserHistoryEntry>& list) {
  history.clear();
  history.reserve(list.size());
  for (const auto& visit : list) history.push_back(entry(visit.title, visit.url));
}

std::vector<AddressInputSuggestion> AddressSuggestionIndex::matches(std::string_view trimmedQuery) const {
  std::vector<AddressInputSuggestion> result;
  if (trimmedQuery.empty()) return result;
  const std::string query = foldCase(trimmedQuery);
  if (query.empty()) return result;
  std::unordered_set<std::string_view> seen;
  const auto matchesQuery = [&query](const Entry& entry) {
    return entry.foldedTitle.find(query) != std::string::npos || entry.foldedAddress.find(query) != std::string::npos;
  };
  // Every bookmark is looked at, even past the limit: a later bookmark still
  // hides a history entry of its address.
  for (const auto& bookmark : bookmarks) {
    if (!matchesQuery(bookmark) || !seen.insert(bookmark.addressText).second) continue;
    result.push_back(bookmark.suggestion);
  }
  if (result.size() < maximumSuggestions) {
    for (const auto& visit : history) {
      if (!matchesQuery(visit) || !seen.insert(visit.addressText).second) continue;
      result.push_back(visit.suggestion);
      if (result.size() == maximumSuggestions) break;
    }
  }
  if (result.size() > maximumSuggestions) result.resize(maximumSuggestions);
  return result;
}
