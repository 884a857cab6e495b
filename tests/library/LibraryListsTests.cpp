// The library's lists and rows as plain rules: bookmark order, the history's
// search, day keys and groups, the editor's folder picker, the swipe, and the
// tile's monogram.
#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <limits>

#include "library/BookmarkFolderChoices.h"
#include "library/LibraryLines.h"
#include "library/LibraryLists.h"
#include "library/LibraryRowRules.h"

namespace {

using foundation::Date;
using foundation::UUID;

// Unwraps the parse result with no check of its own, so the text passed in must be a URL that
// parses.
foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// The order does double duty: it is the sort order and the last part of the page address, so two
// bookmarks with equal orders share an address and differ by title and id.
ostrel::BrowserBookmark bookmark(std::string title, std::optional<UUID> parent, std::int64_t order) {
  return ostrel::BrowserBookmark(UUID(), title, url("https://example.com/" + std::to_string(order)), "", parent, order,
                                 Date(1), Date(1));
}

// The id can be passed in so that a test can build folders that repeat an id or name each other as
// parent.
ostrel::BrowserBookmarkFolder folder(std::string title, std::optional<UUID> parent, std::int64_t order,
                                     UUID id = UUID()) {
  return ostrel::BrowserBookmarkFolder(id, title, parent, order, Date(1), Date(1));
}

// The time is in seconds since 1970, so a larger value is a later visit.
ostrel::BrowserHistoryEntry entry(std::string title, std::string address, double at) {
  return ostrel::BrowserHistoryEntry(UUID(), std::move(title), url(address), 1, Date(at), {});
}

// The F: or B: prefix keeps a folder and a bookmark of the same title apart in the expected lists.
std::vector<std::string> titles(const std::vector<BookmarkListItem>& items) {
  std::vector<std::string> result;
  for (const auto& item : items) result.push_back((item.isFolder() ? "F:" : "B:") + item.title());
  return result;
}

// An ICU default locale for one test.
struct DefaultLocale {
  // Copied into a string of its own before the constructor body runs, because that body replaces
  // the default this value came from.
  std::string previous = uloc_getDefault();
  explicit DefaultLocale(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(locale, &status);
  }
  // The ICU default belongs to the whole process. Restoring it in the destructor also covers a
  // test that returns early from a failed ASSERT, so later tests don't inherit the locale.
  ~DefaultLocale() {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(previous.c_str(), &status);
  }
};

TEST(LibraryLists, BookmarksOfTheOpenFolderAreOneRunBySortOrderThenName) {
  DefaultLocale english("en_US");
  const auto open = folder("Open", std::nullopt, 0);
  // The smallest and largest 64-bit orders are in the data on purpose: a comparison that
  // subtracted one order from the other would overflow on them.
  const std::vector<ostrel::BrowserBookmarkFolder> folders{
      open, folder("two", open.id, 2), folder("same", open.id, 5), folder("elsewhere", std::nullopt, 1),
      folder("max", open.id, std::numeric_limits<std::int64_t>::max())};
  const std::vector<ostrel::BrowserBookmark> bookmarks{
      bookmark("one", open.id, 1),   bookmark("same", open.id, 5),     bookmark("item10", open.id, 3),
      bookmark("Item2", open.id, 3), bookmark("item1", open.id, 3),    bookmark("top", std::nullopt, 0),
      bookmark("negative", open.id, std::numeric_limits<std::int64_t>::min())};

  // Order decides first. The three items at order 3 then go by name, ignoring case and reading
  // digits as numbers, so Item2 comes before item10. At order 5 the titles are equal too, and the
  // folder precedes the bookmark.
  EXPECT_EQ(titles(visibleBookmarkItems(bookmarks, folders, open.id)),
            (std::vector<std::string>{"B:negative", "B:one", "F:two", "B:item1", "B:Item2", "B:item10", "F:same",
                                      "B:same", "F:max"}));
  EXPECT_EQ(titles(visibleBookmarkItems(bookmarks, folders, std::nullopt)),
            (std::vector<std::string>{"F:Open", "B:top", "F:elsewhere"}));
  // A folder id that nothing names as parent gives an empty list and does not fall back to the top
  // level.
  EXPECT_TRUE(visibleBookmarkItems(bookmarks, folders, UUID()).empty());
  const auto items = visibleBookmarkItems(bookmarks, folders, std::nullopt);
  // The prefix names the kind, so a folder's id and a bookmark's id can't be confused within one
  // list.
  EXPECT_EQ(items[0].id(), "folder-" + open.id.uuidString());
  EXPECT_EQ(items[1].id(), "bookmark-" + bookmarks[5].id.uuidString());
}

TEST(LibraryLists, TwoColumnsFromSevenHundredPoints) {
  // The bound itself belongs to the wide layout: 700 gives two columns, 699.5 still one.
  EXPECT_EQ(LibraryGrid::columns(699.5), 1);
  EXPECT_EQ(LibraryGrid::columns(700), 2);
  std::vector<BookmarkListItem> items;
  for (int i = 0; i < 3; ++i) items.push_back({bookmark("b" + std::to_string(i), std::nullopt, i)});
  // Three items in two columns make two lines, and the last line holds the one left over without a
  // filler.
  const auto paired = bookmarkLines(items, 2);
  ASSERT_EQ(paired.size(), 2u);
  EXPECT_EQ(paired[0].items.size(), 2u);
  EXPECT_EQ(paired[1].items.size(), 1u);
  EXPECT_EQ(bookmarkLines(items, 1).size(), 3u);
}

TEST(LibraryLists, HistoryLimitAndSearch) {
  const std::vector<ostrel::BrowserHistoryEntry> history{
      entry("Rust Book", "https://doc.rust-lang.org/book/", 30), entry("Weather", "https://example.com/Forecast", 20),
      entry("TITLE IN CAPS", "https://caps.example/", 10), entry("two words", "https://words.example/", 5)};
  // The limit is a ceiling: 2 cuts the four entries, 99 is past the end and returns the four, and
  // no limit does the same.
  EXPECT_EQ(visibleHistory(history, 2).size(), 2u);
  EXPECT_EQ(visibleHistory(history, 99).size(), 4u);
  EXPECT_EQ(visibleHistory(history, std::nullopt).size(), 4u);

  const auto count = [&](const char* query) { return filteredHistory(history, query).size(); };
  EXPECT_EQ(count("   "), 4u);                // spaces only: no filter
  EXPECT_EQ(count("  book "), 1u);            // trimmed, any case
  EXPECT_EQ(count("forecast"), 1u);           // address only
  EXPECT_EQ(count("https://doc"), 1u);        // the scheme is part of the address
  EXPECT_EQ(count("two words"), 1u);          // one string, inner space kept
  // The query is matched as one run of text. Both words occur in the title, but not in this order,
  // so splitting the query would wrongly give 1.
  EXPECT_EQ(count("words two"), 0u);
  {
    // The process locale does not change case matching: I and i stay one letter in Turkish too.
    DefaultLocale turkish("tr_TR");
    EXPECT_EQ(count("title in caps"), 1u);
    // ß matches SS only under full case folding; changing letters one for one would not find it.
    EXPECT_TRUE(caseInsensitiveContains("STRASSE", "straße"));
  }
}

TEST(LibraryLists, DayKeysFollowTheZoneAndTheLocalesCalendar) {
  // 2024-05-17 23:30 in UTC.
  const Date lateEvening(1715988600);
  struct Case {
    const char* locale;
    const char* zone;
    const char* key;
  };
  // One instant gives different days: 23:30 UTC is 08:30 on the 18th in Tokyo and 11:30 on the
  // 18th in Auckland, but 16:30 on the 17th in Los Angeles. The year comes from the locale's
  // calendar, 2024 + 543 = 2567 for Thailand, and is padded to four digits, so year 6 becomes
  // 0006.
  const Case cases[] = {
      {"en_US", "UTC", "2024-05-17"},
      {"en_US", "Asia/Tokyo", "2024-05-18"},
      {"en_US", "Pacific/Auckland", "2024-05-18"},
      {"en_US", "America/Los_Angeles", "2024-05-17"},
      {"ja_JP@calendar=japanese", "UTC", "0006-05-17"}, // Reiwa 6
      {"th_TH", "UTC", "2567-05-17"},                   // Buddhist era
  };
  for (const auto& c : cases) EXPECT_EQ(dayKey(lateEvening, {c.locale, c.zone}), c.key) << c.locale << " " << c.zone;
}

TEST(LibraryLists, GroupsAreOrderedByTheirFirstEntry) {
  // The zone is fixed so that the day boundaries don't move with the machine running the test.
  const DayKeyCalendar utc{"en_US", "UTC"};
  const double may2 = 1714608000; // 2024-05-02 00:00 UTC
  const auto a = entry("A", "https://a.example/", may2 + 10 * 3600);
  const auto b = entry("B", "https://b.example/", may2 + 86400 + 9 * 3600);
  const auto c = entry("C", "https://c.example/", may2 + 12 * 3600);
  const auto titlesOf = [](const std::vector<HistoryGroup>& groups) {
    std::vector<std::string> result;
    for (const auto& group : groups) {
      std::string line = group.date + ":";
      for (const auto& e : group.entries) line += e.title;
      result.push_back(line);
    }
    return result;
  };
  // The group of the 3rd leads although A came first in the input, since B is the later visit. C
  // joins A's group even with B between them, and A stays before C although C is two hours later:
  // input order holds within a day.
  EXPECT_EQ(titlesOf(groupedHistory({a, b, c}, utc)), (std::vector<std::string>{"2024-05-03:B", "2024-05-02:AC"}));
  EXPECT_EQ(titlesOf(groupedHistory({b, c, a}, utc)), (std::vector<std::string>{"2024-05-03:B", "2024-05-02:CA"}));

  const auto lines = historyLines(groupedHistory({a, b, c}, utc));
  // Two headings and three entries make five lines: heading, B, heading, A, C. That puts the
  // second heading at index 2.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].kind, LibraryLine::Kind::dayHeading);
  EXPECT_TRUE(lines[0].firstGroup);
  EXPECT_EQ(lines[2].day, "2024-05-02");
  EXPECT_FALSE(lines[2].firstGroup);
}

TEST(LibraryLists, FolderPickerIsTheTreeDepthFirstWithoutOrphansCyclesOrRepeats) {
  DefaultLocale english("en_US");
  const auto a = folder("A", std::nullopt, 1);
  const auto b = folder("B", std::nullopt, 0);
  const auto c = folder("C", a.id, 0);
  // These two folders name each other as parent, so a walk down from the top level never reaches
  // them.
  const UUID cycleOne, cycleTwo;
  // The last two folders reuse the ids of A and B. The earlier folder with an id wins, so neither
  // "A again" nor "into the cycle" appears, and B stays at the top level.
  const std::vector<ostrel::BrowserBookmarkFolder> folders{
      a, b, c, folder("item10", c.id, 0), folder("Item2", c.id, 0), folder("item1", c.id, 0),
      folder("orphan", UUID(), 0), folder("one", cycleTwo, 0, cycleOne), folder("two", cycleOne, 0, cycleTwo),
      folder("A again", std::nullopt, 5, a.id), folder("into the cycle", a.id, 9, b.id)};
  std::vector<std::string> labels;
  for (const auto& choice : folderChoices(folders)) labels.push_back(folderChoiceLabel(choice));
  // One ideographic space is put before the title per level of depth, so C gets one and its
  // children get two. The children share order 0 and fall back to name order.
  EXPECT_EQ(labels, (std::vector<std::string>{"B", "A", "\u3000C", "\u3000\u3000item1", "\u3000\u3000Item2",
                                              "\u3000\u3000item10"}));

  const auto made = folder("made", std::nullopt, 0);
  // The folder a is in both lists but counts once, which leaves a and made.
  EXPECT_EQ(allFolders({a}, {made, a}).size(), 2u);
}

TEST(LibraryRows, SwipeFollowsTheDragAndSettlesByTheThreshold) {
  // The settled offset plus the drag is held between -70 and 0: 0 - 200 stops at -70, and -70 +
  // 100 stops at 0.
  EXPECT_EQ(LibrarySwipe::currentOffset(0, -200), -70);
  EXPECT_EQ(LibrarySwipe::currentOffset(-70, 100), 0);
  // The drag's width is followed only while it is larger than its height; otherwise the third
  // argument, the offset so far, is kept. With the last argument false the result is 0 whatever
  // the drag.
  EXPECT_EQ(LibrarySwipe::dragOffset(-40, 10, 0, true), -40);
  EXPECT_EQ(LibrarySwipe::dragOffset(-40, 40, -12, true), -12); // not more horizontal: kept
  EXPECT_EQ(LibrarySwipe::dragOffset(-40, 0, 0, false), 0);

  struct Release {
    double settled, width, height;
    // Empty means the release settles nothing, which differs from 0, a decision to close.
    std::optional<double> result;
  };
  // The end position, settled plus width, decides. From closed, -31.5 opens and -31 closes. From
  // open, -70 + 38 = -32 stays open and -70 + 39 = -31 closes. A height equal to the width does
  // not count as horizontal, so the first case decides nothing.
  const Release cases[] = {
      {0, -40, 40, std::nullopt}, {0, -40, 30, -70},  {0, -31.5, 0, -70}, {0, -31, 0, 0},
      {-70, 38, 0, -70},          {-70, 39, 0, 0},    {0, -200, 0, -70},  {0, -40, 0, -70},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LibrarySwipe::releasedOffset(c.settled, c.width, c.height, true), c.result)
        << c.settled << " " << c.width << " " << c.height;
  EXPECT_EQ(LibrarySwipe::releasedOffset(0, -60, 0, false), std::nullopt);
}

TEST(LibraryRows, SizesAndDeleteButtonsByStyle) {
  EXPECT_EQ(LibraryRowMetrics::rowHeight(TalvoLibraryRowStyle::bookmark, 1), 66);
  EXPECT_EQ(LibraryRowMetrics::rowHeight(TalvoLibraryRowStyle::folder, 3), 118);
  EXPECT_EQ(LibraryRowMetrics::rowHeight(TalvoLibraryRowStyle::history, 3), 108);
  EXPECT_EQ(LibraryRowMetrics::titleFontSize(3), 34);
  EXPECT_EQ(LibraryRowMetrics::addressFontSize(3), 28);
  EXPECT_EQ(LibraryDeleteButtonShape::forStyle(TalvoLibraryRowStyle::bookmark),
            (LibraryDeleteButtonShape{25, 62, 54, 18}));
  // The two 56s match the width and height the swipe row test expects of an open history row's
  // delete button.
  EXPECT_EQ(LibraryDeleteButtonShape::forStyle(TalvoLibraryRowStyle::history),
            (LibraryDeleteButtonShape{22, 56, 56, 28}));
}

TEST(LibraryRows, MonogramsAndTheirColours) {
  // Turkish would capitalise i as a dotted İ. The istanbul case expects a plain I, so capitals
  // must not depend on the process locale.
  DefaultLocale turkish("tr_TR");
  struct Case {
    const char* title;
    const char* address;
    const char* monogram;
  };
  // Special names win over initials, and the title is looked at before the address: tAlVo gives
  // Velmar even on a baidu.com page. Without a special name, the ASCII titles here give one
  // capital, while éclair and 日本語 give two characters. An empty title and address give an empty
  // monogram.
  const Case cases[] = {
      {"apple", "", "A"},          {"éclair", "", "ÉC"},        {"", "", ""},
      {"x", "", "X"},              {"Reddit thread", "https://example.com/", "r"},
      {"", "https://www.reddit.com/", "r"}, {"My TALVO page", "https://example.com/", "Velmar"},
      {"tAlVo", "https://baidu.com/", "Velmar"}, {"search", "https://www.Baidu.com/", "du"},
      {"istanbul", "", "I"},       {"日本語", "", "日本"},
  };
  for (const auto& c : cases) EXPECT_EQ(LibraryMonogram::monogram(c.title, c.address), c.monogram) << c.title;
  // The colour comes from the address alone, with the host matched in any case, and an ordinary
  // site has none.
  EXPECT_EQ(LibraryMonogram::color("https://www.reddit.com/"), LibraryMonogram::redditColor);
  EXPECT_EQ(LibraryMonogram::color("https://BAIDU.com/"), LibraryMonogram::baiduColor);
  EXPECT_EQ(LibraryMonogram::color("https://example.com/"), std::nullopt);
  EXPECT_EQ(LibraryMonogram::fontSize("ÉC"), 22);
  EXPECT_EQ(LibraryMonogram::fontSize("Velmar"), 14);
}

} // namespace
