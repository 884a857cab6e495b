/*
 * Checks how the shortcut list is built: the user's own shortcuts first, then pages from history
 * by rank, then the defaults of a language, each stage leaving out what an earlier one already
 * covers. The helpers make history entries relative to one pinned moment and pass that same moment
 * and a UTC calendar to the catalog, so results do not depend on when or where the tests run. The
 * first tests go through the whole list; the later ones call the ranking, site key, site removal
 * and title functions directly.
 */
#include <gtest/gtest.h>

#include "home/HomeShortcutCatalog.h"

namespace {

using Catalog = HomeShortcutCatalog;
using ostrel::BrowserHistoryEntry;

const foundation::Calendar utc = foundation::Calendar::utc();
const foundation::Date now(1'750'000'000);

// Takes fractions too: 0.5 is twelve hours before `now`.
foundation::Date daysAgo(double days) { return now.addingTimeInterval(-days * 86'400); }

// `visits` counted on the day `days` ago (and the entry's total).
BrowserHistoryEntry visited(const std::string& address, const std::string& title, double days, std::int64_t visits,
                            std::int64_t total = 0) {
  std::map<std::int64_t, std::int64_t> daily;
  // The day must come from the same calendar the catalog is given, or the visits could fall on a
  // neighbouring day. With no visits the map stays empty and only the total counts, as for "Quiet"
  // below.
  if (visits > 0) daily[BrowserHistoryEntry::localDay(daysAgo(days), utc)] = visits;
  return BrowserHistoryEntry(foundation::UUID::random(), title, *foundation::URL::parse(address),
                             total > 0 ? total : visits, daysAgo(days), daily);
}

std::vector<std::string> inputs(const std::vector<HomeShortcut>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.input);
  return out;
}

// Fills in the pinned clock and calendar. Without a language the catalog uses the English
// defaults.
std::vector<HomeShortcut> shortcuts(const std::vector<HomeShortcut>& custom,
                                    const std::vector<BrowserHistoryEntry>& history, int limit = 24,
                                    const std::set<std::string>& hidden = {},
                                    std::optional<std::string_view> language = std::nullopt) {
  return Catalog::shortcuts(custom, history, language, now, utc, limit, hidden);
}

} // namespace

TEST(HomeShortcutCatalog, DefaultListsByLanguage) {
  // The language code is matched without regard to case.
  const auto japanese = Catalog::shortcuts({}, {}, "JA", now, utc, 24, {});
  ASSERT_EQ(japanese.size(), 8u);
  const char* titles[] = {"Google", "Yahoo! JAPAN", "YouTube", "X", "Amazon", "Wikipedia", "Rakuten", "note"};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(japanese[i].title, titles[i]);
    EXPECT_FALSE(japanese[i].isCustom);
    EXPECT_TRUE(japanese[i].input.starts_with("https://") && japanese[i].input.ends_with("/")) << japanese[i].input;
  }
  EXPECT_EQ(japanese[6].colorHex, 0xBF0000u);
  EXPECT_EQ(Catalog::shortcuts({}, {}, std::nullopt, now, utc, 24, {}), Catalog::defaultShortcuts("en"));
  EXPECT_EQ(Catalog::defaultShortcuts("en").front().title, "Google");
  EXPECT_EQ(Catalog::defaultShortcuts("zh").back().title, "百度贴吧");
  EXPECT_EQ(Catalog::defaultShortcuts("KO")[1].title, "Naver");
  EXPECT_EQ(Catalog::defaultShortcuts("zh-Hans").front().title, "Google"); // compared whole
  for (const char* code : {"en", "zh", "ja", "ko"})
    for (const auto& shortcut : Catalog::defaultShortcuts(code)) EXPECT_TRUE(Catalog::addressKey(shortcut.input));
}

TEST(HomeShortcutCatalog, LimitsAndHiddenAndDuplicateCustoms) {
  // A zero or negative limit gives an empty list, even when the user has a shortcut.
  for (int limit : {0, -3}) EXPECT_TRUE(shortcuts({{"A", "https://a.example", 1, true}}, {}, limit).empty());
  EXPECT_EQ(shortcuts({}, {}, 3).size(), 3u);

  const std::vector<HomeShortcut> custom{{"  A \n page ", "https://a.example/one", 1, true},
                                         {"", "https://www.a.example/one/", 2, true},
                                         {"Two", "https://a.example/two", 3, true},
                                         {"Hidden", "https://hidden.example", 4, true}};
  const auto list = shortcuts(custom, {}, 24, {"https://hidden.example"});
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0], (HomeShortcut{"A page", "https://a.example/one", 1, true}));
  // Two pages of one site the user added both show.
  EXPECT_EQ(list[1], (HomeShortcut{"Two", "https://a.example/two", 3, true}));
  // After the two remaining own shortcuts the defaults begin.
  EXPECT_FALSE(list[2].isCustom);
  for (const auto& s : list) EXPECT_NE(s.input, "https://hidden.example");
}

TEST(HomeShortcutCatalog, HistoryRanksOverWideningWindows) {
  // Pages in a narrower window go before those a wider one adds, whatever their counts. So Old's
  // 30 visits, 20 days back, come after Quiet's single one, and Ancient's 500 come last. Within
  // the first window Fresh leads with 10 against 1.
  const std::vector<BrowserHistoryEntry> history{
      visited("https://old.example/", "Old", 20, 30),
      visited("https://fresh.example/", "Fresh", 4, 10),
      // Within the window but with no counted daily visits: counts 1.
      visited("https://quiet.example/", "Quiet", 2, 0, 5),
      // Visited before 90 days: only the all-history pass offers it.
      visited("https://ancient.example/", "Ancient", 200, 0, 500),
  };
  const auto list = shortcuts({}, history, 24);
  const std::vector<std::string> expectedStart{"https://fresh.example/", "https://quiet.example/",
                                               "https://old.example/", "https://ancient.example/"};
  ASSERT_GE(list.size(), 4u);
  const auto shown = inputs(list);
  // Only the first four are compared, because defaults fill the places after them.
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 4), expectedStart);
  EXPECT_EQ(list[0].colorHex, Catalog::historyColorHex);
  EXPECT_EQ(list[4].title, "Google"); // then the defaults
}

TEST(HomeShortcutCatalog, PagesAndSitesAreTakenOnce) {
  const std::vector<BrowserHistoryEntry> history{
      visited("https://www.news.example/", "Earlier title", 3, 2),
      visited("https://news.example", "  Later\ttitle ", 1, 2),
      visited("https://news.example/sport", "Sport", 1, 3),
      visited("https://shop.example/", "https://shop.example/", 1, 1),
      visited("https://www.blank.example/", "", 1, 1),
      visited("https://mine.example/other", "Mine", 1, 9),
      visited("https://www.google.com/search?q=x", "Search", 1, 1),
  };
  // Own shortcuts claim their site against history: the page "Mine" has the most visits, 9, but is
  // on mine.example and so is not offered.
  const std::vector<HomeShortcut> custom{{"My page", "https://mine.example/", 1, true}};
  const auto list = shortcuts(custom, history, 24);
  std::vector<std::string> titles;
  for (const auto& s : list) titles.push_back(s.title);
  // Two spellings of one page add up (4 visits beat Sport's 3) and keep the newer title.
  ASSERT_GE(list.size(), 5u);
  EXPECT_EQ(list[0].input, "https://mine.example/");
  EXPECT_EQ(list[1].title, "Later title");
  EXPECT_EQ(list[1].input, "https://news.example");
  // An address for a title, or none, shows the host without "www.".
  EXPECT_NE(std::find(titles.begin(), titles.end(), "shop.example"), titles.end());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "blank.example"), titles.end());
  // History gives one page for a site. Sport loses its place to the front page, which ranks higher
  // on news.example.
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Sport"), 0);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Mine"), 0);
  // A site from history keeps its default shortcut off the list.
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Google"), 0);
}

TEST(HomeShortcutCatalog, RankingTies) {
  // More visits win first, then the later visit: 4 visits nine days ago beat 3 from half a day
  // ago. `a` and `b` tie on both. Their full addresses would put `b` first, as "b" sorts before
  // "www", so the order may not rest on the raw text. The reverse check matters because a sort
  // needs a strict order.
  const Catalog::Candidate b{"B", "https://b.example", Catalog::historyColorHex, false, 3, daysAgo(1)};
  const Catalog::Candidate a{"A", "https://www.a.example", Catalog::historyColorHex, false, 3, daysAgo(1)};
  const Catalog::Candidate later{"L", "https://z.example", Catalog::historyColorHex, false, 3, daysAgo(0.5)};
  const Catalog::Candidate more{"M", "https://y.example", Catalog::historyColorHex, false, 4, daysAgo(9)};
  EXPECT_TRUE(Catalog::ranksBefore(a, b));
  EXPECT_FALSE(Catalog::ranksBefore(b, a));
  EXPECT_TRUE(Catalog::ranksBefore(later, a));
  EXPECT_TRUE(Catalog::ranksBefore(more, later));
}

TEST(HomeShortcutCatalog, SiteKeysAndRemovingSites) {
  struct Case {
    const char* address;
    std::optional<std::string> key;
  };
  // The key is the domain below the public ending, so "co.uk" and "co.kr" need a third label, and
  // a bare "co.uk" stays as it is. Case, a final dot and the port are dropped, and IP addresses
  // are kept whole. Under github.io each name is a site of its own, so one user's page does not
  // stand for another's.
  const Case cases[] = {
      {"https://a.b.example.co.uk/x", "example.co.uk"},
      {"https://news.example.com", "example.com"},
      {"https://example.com", "example.com"},
      {"https://p.q.co.kr/", "q.co.kr"},
      {"https://WWW.Example.COM.", "example.com"},
      {"http://192.168.1.20:8080/", "192.168.1.20"},
      {"http://[::1]/", "[::1]"},
      {"https://co.uk", "co.uk"},
      {"https://alice.github.io/", "alice.github.io"},
      {"about:blank", std::nullopt},
      {"https://", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Catalog::siteKey(c.address), c.key) << c.address;

  const std::vector<HomeShortcut> list{{"A", "https://shop.example.com/", 0, false},
                                       {"B", "https://other.example/", 0, false},
                                       {"C", "no address", 0, true}};
  // The landing page and shop.example.com share the key "example.com", so A goes. C has no key,
  // can match nothing and stays.
  EXPECT_EQ(Catalog::removingSites({"https://ads.example.com/landing"}, list),
            (std::vector<HomeShortcut>{list[1], list[2]}));
  // An address without a key removes nothing, not even the entry that has no key either.
  EXPECT_EQ(Catalog::removingSites({"nothing"}, list), list);
}

TEST(HomeShortcutCatalog, TitlesCollapseWhiteSpaceAndMendBrokenBytes) {
  struct Case {
    std::string title;
    std::string shown;
  };
  const Case cases[] = {
      {"  News \t and\u3000\u3000views \n", "News and views"},
      {std::string("Caf\xe9  menu", 10), "Caf\uFFFD menu"},
      {std::string("Tail \xf0\x9f", 7), "Tail \uFFFD\uFFFD"},
      {"   ", "example.com"},
  };
  for (const auto& c : cases) EXPECT_EQ(Catalog::displayTitle(c.title, "https://www.example.com/a"), c.shown);
}
