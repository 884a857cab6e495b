/*
 * Finds the bookmarks and history entries whose title or address contains the typed text. Setting
 * a list replaces the stored entries of that kind with texts folded in advance, and matches folds
 * the query the same way, so a plain byte search ignores case. Addresses are kept as text and
 * parsed back into URLs only for matching rows.
 */
#include "chrome/suggestions/AddressSuggestionIndex.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_set>

// Folding can change the length: "Straße" becomes "strasse", so the query "STRASSE" finds it.
// Entries and queries must both pass through here to stay comparable.
std::string AddressSuggestionIndex::foldCase(std::string_view text) {
  // Most addresses and many titles are ASCII, whose folding is plain lower case.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string folded(text);
    for (auto& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  }
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.foldCase(U_FOLD_CASE_DEFAULT);
  std::string folded;
  unicode.toUTF8String(folded);
  return folded;
}

AddressSuggestionIndex::Entry AddressSuggestionIndex::entry(const std::string& title, const foundation::URL& url) {
  const std::string address = url.string();
  return Entry{title, address, foldCase(title), foldCase(address)};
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
  // An empty string is found at the start of every text, so an empty query would otherwise match
  // every entry.
  if (trimmedQuery.empty()) return result;
  const std::string query = foldCase(trimmedQuery);
  if (query.empty()) return result;
  // The views point into the stored entries, which do not change during this call.
  std::unordered_set<std::string_view> seen;
  const auto matchesQuery = [&query](const Entry& entry) {
    return entry.foldedTitle.find(query) != std::string::npos || entry.foldedAddress.find(query) != std::string::npos;
  };
  const auto append = [&result](const Entry& entry) {
    // Text that does not parse adds no row and does not count toward the limit.
    if (auto url = foundation::URL::parse(entry.addressText)) result.push_back({entry.title, std::move(*url)});
  };
  // With 20 bookmark rows no history entry could follow, so the scan may end there.
  for (const auto& bookmark : bookmarks) {
    // The match is tested first, so only a matching entry claims its address. A bookmark titled
    // "News" that misses the query "weather" leaves a history entry "Weather" of the same address
    // free to appear.
    if (!matchesQuery(bookmark) || !seen.insert(bookmark.addressText).second) continue;
    append(bookmark);
    if (result.size() == maximumSuggestions) return result;
  }
  for (const auto& visit : history) {
    if (!matchesQuery(visit) || !seen.insert(visit.addressText).second) continue;
    append(visit);
    if (result.size() == maximumSuggestions) break;
  }
  return result;
}
