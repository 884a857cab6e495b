#pragma once
// Bookmarks and history, folded once when the lists change, so each keystroke
// is one substring scan: bookmarks first, then history, each in its order; the
// first row of an address wins; at most 20 rows.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "browser-model/BrowserBookmark.h"
#include "browser-model/BrowserHistoryEntry.h"
#include "chrome/suggestions/AddressInputSuggestion.h"

class AddressSuggestionIndex {
public:
  static constexpr std::size_t maximumSuggestions = 20;

  void setBookmarks(const std::vector<ostrel::BrowserBookmark>& bookmarks);
  void setHistory(const std::vector<ostrel::BrowserHistoryEntry>& history);

  // The query as typed, already trimmed; an empty one matches nothing.
  std::vector<AddressInputSuggestion> matches(std::string_view trimmedQuery) const;

  // Unicode case folding, the same in every locale ("I" is "i" under a Turkish locale too).
  static std::string foldCase(std::string_view text);

  // Only text is kept: a URL value costs far more to copy than its string, and
  // at most 20 rows are made into suggestions per keystroke.
  struct Entry {
    std::string title;
    std::string addressText; // the URL's absolute string, the identity of a row
    std::string foldedTitle;
    std::string foldedAddress;
  };
  const std::vector<Entry>& bookmarkEntries() const { return bookmarks; }
  const std::vector<Entry>& historyEntries() const { return history; }

private:
  static Entry entry(const std::string& title, const foundation::URL& url);

  std::vector<Entry> bookmarks;
  std::vector<Entry> history;
};
