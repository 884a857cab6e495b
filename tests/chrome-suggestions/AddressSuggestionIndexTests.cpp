#include <gtest/gtest.h>

#include <clocale>

#include "chrome-suggestions/SuggestionFixtures.h"
#include "chrome/suggestions/AddressSuggestionIndex.h"

namespace {

using suggestiontest::bookmark;
using suggestiontest::visit;

std::vector<std::string> titles(const std::vector<AddressInputSuggestion>& rows) {
  std::vector<std::string> result;
  for (const auto& row : rows) result.push_back(row.title);
  return result;
}

std::vector<std::string> addresses(const std::vector<AddressInputSuggestion>& rows) {
  std::vector<std::string> result;
  for (const auto& row : rows) result.push_back(row.url.string());
  return result;
}

TEST(AddressSuggestionIndex, MatchesTitleOrAddressWithoutLetterCase) {
  AddressSuggestionIndex index;
  index.setBookmarks({bookmark("News Today", "https://news.example/"),
                      bookmark("Recipes", "https://food.example/Pasta/"), bookmark("", "https://blank.example/")});
  index.setHistory({visit("Weather", "https://weather.example/"), visit("STRASSE", "https://street.example/")});
  struct Case {
    std::string query;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"NEWS", {"News Today"}}, // capitals against small letters
      {"pasta", {"Recipes"}},   // found only in the address, shown with its own title
      {"blank", {""}},          // an empty title still matches by address
      {"example", {"News Today", "Recipes", "", "Weather", "STRASSE"}}, // bookmarks first, each in order
      {"straße", {"STRASSE"}},                                          // full Unicode folding
      {"", {}},                                                         // an empty query matches nothing
      {"zzz", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(titles(index.matches(c.query)), c.titles) << c.query;
}

TEST(AddressSuggestionIndex, FoldingIgnoresTheProcessLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "tr_TR.UTF-8"); // may be missing; the result must not depend on it
  EXPECT_EQ(AddressSuggestionIndex::foldCase("IMAGE Info"), "image info");
  AddressSuggestionIndex index;
  index.setBookmarks({bookmark("IMAGES", "https://img.example/")});
  EXPECT_EQ(index.matches("images").size(), 1u);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(AddressSuggestionIndex, FirstRowOfAnAddressWinsAndTwentyAtMost) {
  AddressSuggestionIndex index;
  // A bookmark hides the history entry of its address; a trailing slash makes another address.
  index.setBookmarks({bookmark("Home <b>&", "https://same.example/")});
  index.setHistory({visit("Visited", "https://same.example/"), visit("Visited", "https://same.example")});
  EXPECT_EQ(addresses(index.matches("same")),
            (std::vector<std::string>{"https://same.example/", "https://same.example"}));
  EXPECT_EQ(titles(index.matches("same")), (std::vector<std::string>{"Home <b>&", "Visited"}));

  std::vector<ostrel::BrowserBookmark> bookmarks;
  std::vector<ostrel::BrowserHistoryEntry> history;
  for (int i = 0; i < 25; ++i)
    bookmarks.push_back(bookmark("b" + std::to_string(i), "https://b" + std::to_string(i) + ".match/"));
  for (int i = 0; i < 40; ++i)
    history.push_back(visit("h" + std::to_string(i), "https://h" + std::to_string(i) + ".match/"));
  index.setBookmarks(bookmarks);
  index.setHistory(history);
  const auto many = index.matches("match");
  ASSERT_EQ(many.size(), 20u);
  EXPECT_EQ(many.back().title, "b19"); // 25 bookmarks: the first 20, no history

  bookmarks.erase(bookmarks.begin() + 5, bookmarks.end());
  // A history entry repeating a bookmark's address is skipped, not counted.
  history.insert(history.begin(), visit("dup", "https://b0.match/"));
  index.setBookmarks(bookmarks);
  index.setHistory(history);
  const auto mixed = titles(index.matches("MATCH"));
  ASSERT_EQ(mixed.size(), 20u);
  EXPECT_EQ(mixed[4], "b4");
  EXPECT_EQ(mixed[5], "h0");
  EXPECT_EQ(mixed[19], "h14");
}

TEST(AddressSuggestionIndex, LongQueryAndOddBytes) {
  AddressSuggestionIndex index;
  index.setBookmarks({bookmark("a", "https://a.example/")});
  EXPECT_TRUE(index.matches(std::string(10'000, 'a')).empty());
  EXPECT_TRUE(index.matches("\xff\xfe").empty()); // not UTF-8: no match, no crash
}

} // namespace
