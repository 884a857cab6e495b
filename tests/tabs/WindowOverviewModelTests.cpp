/*
 * Builds overview configurations from fixture tabs and books and checks what the model derives
 * from them: the ordered entries, their texts and dates, the window count and the panel's
 * geometry. Actions are checked through a call log: recording fills the configuration with
 * closures that append to a vector, the test runs an action, and the vector is compared with the
 * expected sequence. The order of the log matters, since leaving the overview has to come after
 * the action itself. No widget is created here.
 */
#include <gtest/gtest.h>

#include "OverviewFixtures.h"
#include "tabs/TabOverviewEntries.h"

using namespace overviewtest;

namespace {

// Shortens each item's id to its kind and number, so an id that starts with "reader-" and ends in
// 000000000007 becomes "reader 7". The kind is the text before the first dash and the number the
// last twelve characters. stoi reads decimal and stops at the first letter, so this suits only ids
// whose last group is a small number in plain digits.
std::vector<std::string> ids(const std::vector<WindowOverviewItem>& items) {
  std::vector<std::string> result;
  for (const auto& item : items) result.push_back(item.id().substr(0, item.id().find('-')) + " " +
                                                  std::to_string(std::stoi(item.id().substr(item.id().size() - 12))));
  return result;
}

TEST(WindowOverviewConfiguration, DismissingRunsTheActionAfterwardsOnlyWhereItLeavesTheReader) {
  struct Case {
    const char* name;
    std::optional<int> selectedReader;
    std::function<void(const WindowOverviewConfiguration&)> act;
    std::vector<std::string> expected;
  };
  // Opening a tab or closing everything ends with "dismiss", while closing a single tab does not.
  // Closing a reader dismisses only when its id equals selectedReaderBookID: with book 7 in front,
  // closing 7 dismisses and closing 8 does not.
  const std::vector<Case> cases = {
      {"selectTab", std::nullopt, [](const auto& c) { c.selectTab(uuid(1)); }, {"selectTab 1", "dismiss"}},
      {"newTab", std::nullopt, [](const auto& c) { c.newTab(); }, {"newTab", "dismiss"}},
      {"newPrivateTab", std::nullopt, [](const auto& c) { c.newPrivateTab(); }, {"newPrivateTab", "dismiss"}},
      {"closeAll", std::nullopt, [](const auto& c) { c.closeAllWindows(); }, {"closeAllWindows", "dismiss"}},
      {"closeTab", 7, [](const auto& c) { c.closeTab(uuid(1)); }, {"closeTab 1"}},
      {"selectReader", 7, [](const auto& c) { c.selectReader(uuid(7)); }, {"selectReader 7"}},
      {"closeReader of the book read", 7, [](const auto& c) { c.closeReader(uuid(7)); }, {"closeReader 7", "dismiss"}},
      {"closeReader of another book", 7, [](const auto& c) { c.closeReader(uuid(8)); }, {"closeReader 8"}},
      {"closeReader with no reader in front", std::nullopt, [](const auto& c) { c.closeReader(uuid(7)); },
       {"closeReader 7"}},
  };
  for (const auto& test : cases) {
    std::vector<std::string> calls;
    // The closures write into calls for as long as the configuration is used, so the vector is
    // declared before it.
    WindowOverviewConfiguration configuration = recording(calls);
    configuration.tabs = {tab(1, "One", "https://one.example/", 5)};
    // Set before dismissing is called, so that the wrapped copy is made from a configuration that
    // already has its reader in front.
    if (test.selectedReader) configuration.selectedReaderBookID = uuid(*test.selectedReader);
    const WindowOverviewConfiguration dismissing = configuration.dismissing([&calls] { calls.push_back("dismiss"); });
    test.act(dismissing);
    EXPECT_EQ(calls, test.expected) << test.name;
    // The receiver is unchanged.
    calls.clear();
    // The log was emptied first because the wrapped run may have left a "dismiss" in it. The same
    // action on the original must not add one.
    test.act(configuration);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "dismiss"), calls.end()) << test.name;
  }
}

TEST(WindowOverviewConfiguration, WindowCountSkipsTabsOnTheHomePage) {
  struct Case {
    std::vector<ostrel::BrowserTab> tabs;
    std::vector<OverviewReaderBook> readers;
    int expected;
  };
  // A tab counts when it has an address, whether it is private or not, and each reader window
  // counts as one. Titles play no part: the last case has three untitled windows and still gives
  // 3, while the third skips the private tab without an address and gives 1.
  const std::vector<Case> cases = {
      {{tab(1, "", std::nullopt, 0)}, {}, 0},
      {{tab(1, "", std::nullopt, 0)}, {book(2, "A", 0), book(3, "B", 0)}, 2},
      {{privateTab(1, "", std::nullopt, 0), privateTab(2, "P", "https://p.example/", 0)}, {}, 1},
      {{tab(1, "", "https://a.example/", 0), privateTab(2, "", "https://b.example/", 0)}, {book(3, "", 0)}, 3},
  };
  for (const auto& test : cases) {
    WindowOverviewConfiguration configuration;
    configuration.tabs = test.tabs;
    configuration.readerWindows = test.readers;
    EXPECT_EQ(configuration.windowCount(), test.expected);
  }
}

// A reader's last access is the latest date it was given in argument order: 30 if there is a
// third, else 20, else 10. The opening date likewise falls back from the second date to the first.
// A tab carries both dates itself, here 40 for access and 35 for opening.
TEST(WindowOverviewItem, ReaderDatesFallBackAndIdentifiersKeepTheirKind) {
  EXPECT_EQ(WindowOverviewItem::reader(book(1, "B", 10)).lastAccessedAt(), foundation::Date(10));
  EXPECT_EQ(WindowOverviewItem::reader(book(1, "B", 10)).openedAt(), foundation::Date(10));
  EXPECT_EQ(WindowOverviewItem::reader(book(1, "B", 10, 20)).lastAccessedAt(), foundation::Date(20));
  EXPECT_EQ(WindowOverviewItem::reader(book(1, "B", 10, 20)).openedAt(), foundation::Date(20));
  EXPECT_EQ(WindowOverviewItem::reader(book(1, "B", 10, 20, 30)).lastAccessedAt(), foundation::Date(30));
  EXPECT_EQ(WindowOverviewItem::browser(tab(1, "T", "https://t.example/", 40, 35)).lastAccessedAt(),
            foundation::Date(40));
  EXPECT_EQ(WindowOverviewItem::browser(tab(1, "T", "https://t.example/", 40, 35)).openedAt(), foundation::Date(35));

  // One UUID serves both a tab and a book, so only the kind in front keeps their ids apart. It is
  // parsed from lower case and comes back in upper case.
  const auto shared = *foundation::UUID::parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3");
  OverviewReaderBook sharedBook = book(0, "B", 0);
  sharedBook.id = shared;
  ostrel::BrowserTab sharedTab(shared, "T", std::nullopt, ostrel::TabPrivacy::standard, foundation::Date(0),
                               std::nullopt);
  EXPECT_EQ(WindowOverviewItem::browser(sharedTab).id(), "browser-0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
  EXPECT_EQ(WindowOverviewItem::reader(sharedBook).id(), "reader-0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
}

TEST(OverviewEntries, SectionsFilterAndOrderByActivityThenOpeningThenIdentifier) {
  WindowOverviewConfiguration configuration;
  configuration.tabs = {
      tab(1, "Home", std::nullopt, 100),                       // home page: never listed
      tab(2, "Old", "https://old.example/", 10),
      tab(3, "Tie late", "https://c.example/", 50, 9),
      tab(4, "Tie early", "https://d.example/", 50, 3),
      privateTab(5, "Secret", "https://s.example/", 60),
      privateTab(6, "Secret home", std::nullopt, 70),
      tab(8, "Same as book", "https://e.example/", 5, 1),
  };
  // The last number is the book's activity and the one before it its opening, so book 8 ties with
  // tab 8 on both (5 and 1).
  configuration.readerWindows = {book(7, "Newest book", 0, 20, 80), book(8, "Book", 0, 1, 5)};

  // The latest activity comes first: 80, then the tie at 50, where opening 9 goes before opening
  // 3, then 10. The two entries numbered 8 tie on both dates, so the id decides, and "browser"
  // sorts before "reader".
  EXPECT_EQ(ids(overviewEntries(configuration, false)),
            (std::vector<std::string>{"reader 7", "browser 3", "browser 4", "browser 2", "browser 8", "reader 8"}));
  // The private section never lists reader windows.
  EXPECT_EQ(ids(overviewEntries(configuration, true)), (std::vector<std::string>{"browser 5"}));
}

// The expected captions are English text, hence the language fixture as base.
class OverviewPresentation : public EnglishTest {};

TEST_F(OverviewPresentation, TextsIconsAndSelection) {
  WindowOverviewConfiguration configuration;
  configuration.selectedTabID = uuid(1);
  // A title of nothing but whitespace counts as missing, so the address takes its place in each
  // text.
  const auto blank = WindowOverviewItem::browser(tab(1, " \n\t", "https://blank.example/a", 0));
  const auto titled = WindowOverviewItem::browser(tab(2, "  Page \n", "https://p.example/", 0));
  const auto secret = WindowOverviewItem::browser(privateTab(3, "", "https://s.example/", 0));
  // Unlike a tab's title, a book's title is not trimmed: its outer spaces reappear in all three
  // expected texts.
  const auto reader = WindowOverviewItem::reader(book(4, "  Moby Dick ", 0));

  EXPECT_EQ(presentation(blank, configuration),
            (OverviewEntryPresentation{OverviewEntryIcon::globe, "https://blank.example/a", "https://blank.example/a",
                                       "https://blank.example/a", true}));
  EXPECT_EQ(presentation(titled, configuration),
            (OverviewEntryPresentation{OverviewEntryIcon::globe, "Page", "https://p.example/", "Page", false}));
  EXPECT_EQ(presentation(secret, configuration),
            (OverviewEntryPresentation{OverviewEntryIcon::lock, "https://s.example/", "https://s.example/",
                                       "Private tab: https://s.example/", false}));
  EXPECT_EQ(presentation(reader, configuration),
            (OverviewEntryPresentation{OverviewEntryIcon::book, "  Moby Dick ", "Reader window ·   Moby Dick ",
                                       "Reader window:   Moby Dick ", false}));

  // With a reader in front only its entry is selected.
  configuration.selectedReaderBookID = uuid(4);
  // selectedTabID still names tab 1 here, so a reader in front takes precedence over the selected
  // tab.
  EXPECT_FALSE(presentation(blank, configuration).isSelected);
  EXPECT_TRUE(presentation(reader, configuration).isSelected);
}

TEST(OverviewActions, SelectCallsTheEntryActionThenClosesAndCloseLeavesThePanel) {
  struct Case {
    const char* name;
    WindowOverviewItem item;
    std::vector<std::string> selectCalls;
    std::vector<std::string> closeCalls;
  };
  // Choosing the reader already in front has nothing to switch to and only closes the panel.
  // closeEntry is given no closing callback, so the panel stays open for every kind of entry.
  const std::vector<Case> cases = {
      {"tab", WindowOverviewItem::browser(tab(1, "T", "https://t.example/", 0)), {"selectTab 1", "closePanel"},
       {"closeTab 1"}},
      {"other reader", WindowOverviewItem::reader(book(2, "B", 0)), {"selectReader 2", "closePanel"},
       {"closeReader 2"}},
      {"reader in front", WindowOverviewItem::reader(book(9, "B", 0)), {"closePanel"}, {"closeReader 9"}},
  };
  for (const auto& test : cases) {
    std::vector<std::string> calls;
    WindowOverviewConfiguration configuration = recording(calls);
    configuration.selectedReaderBookID = uuid(9);
    selectEntry(test.item, configuration, [&calls] { calls.push_back("closePanel"); });
    EXPECT_EQ(calls, test.selectCalls) << test.name;
    calls.clear();
    closeEntry(test.item, configuration);
    EXPECT_EQ(calls, test.closeCalls) << test.name;
  }
}

TEST(OverviewPanel, SizeAndBackdrop) {
  // Each side is the window's less 40, never below 0 and capped at 760 by 640. A 40 by 700 window
  // gives 0 across, and 660 down is cut to 640.
  const std::vector<std::tuple<int, int, OverviewPanelSize>> sizes = {
      {30, 30, {0, 0}}, {40, 700, {0, 640}}, {500, 400, {460, 360}}, {2000, 1500, {760, 640}}};
  for (const auto& [w, h, expected] : sizes) EXPECT_EQ(tabOverviewPanelSize(w, h), expected) << w << "x" << h;

  // 1000 × 800: the panel spans 120...880 across and 80...720 down.
  EXPECT_TRUE(isOnOverviewBackdrop(1000, 800, 119, 400));
  // The panel's near edges belong to it and its far edges do not: 120 and 879 are on the panel,
  // 880 is backdrop again.
  EXPECT_FALSE(isOnOverviewBackdrop(1000, 800, 120, 400));
  EXPECT_FALSE(isOnOverviewBackdrop(1000, 800, 879, 719));
  EXPECT_TRUE(isOnOverviewBackdrop(1000, 800, 880, 400));
  EXPECT_TRUE(isOnOverviewBackdrop(1000, 800, 500, 79));
  // The panel is 0 by 0 in so small a window, so even the centre is backdrop.
  EXPECT_TRUE(isOnOverviewBackdrop(30, 30, 15, 15));

  EXPECT_GT(overviewBackdropOpacity(true), overviewBackdropOpacity(false));
  EXPECT_DOUBLE_EQ(overviewBackdropOpacity(true), 0.62);
  EXPECT_DOUBLE_EQ(overviewBackdropOpacity(false), 0.42);
}

} // namespace
