// The home page's layout arithmetic and its plain rules: grid columns and
// widths, the full list's width classes, the tile's icon caps, the action
// panel's size and placement, the cards' sizes, which tiles the grid shows,
// and what the shortcut editor accepts.
#include "home/HomeGrid.h"
#include "home/HomeLayout.h"
#include "home/ShortcutContextAction.h"
#include "home/ShortcutEditorRules.h"

#include <gtest/gtest.h>

namespace {

// One width and what the grid is expected to make of it. `columns` belongs to a false
// accessibility flag, `accessibilityColumns` to a true one.
struct GridCase {
  double width;
  int columns;
  int accessibilityColumns;
  double maxWidth;
  double columnSpacing;
};

TEST(HomePageLayout, ColumnsWidthsAndSpacingFollowTheGivenWidth) {
  // The widths come in pairs on both sides of a bound: 699 still gets 4 columns, 700 already 6;
  // 1049 gets 6, 1050 gets 8. From 700 up the expected content width is the given width less 72,
  // so 700 gives 628 and 1050 gives 978, until 1020 stops it at 2000. Below 700 the row expects
  // 520.
  const GridCase cases[] = {
      {699, 4, 2, 520, 20}, {700, 6, 4, 628, 14}, {1049, 6, 4, 977, 14}, {1050, 8, 4, 978, 14}, {2000, 8, 4, 1020, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(HomePageLayout::gridColumnCount(c.width, false), c.columns);
    EXPECT_EQ(HomePageLayout::gridColumnCount(c.width, true), c.accessibilityColumns);
    EXPECT_DOUBLE_EQ(HomePageLayout::contentMaxWidth(c.width), c.maxWidth);
    EXPECT_DOUBLE_EQ(HomePageLayout::gridColumnSpacing(c.width), c.columnSpacing);
  }
  // Row spacing and the add label's width take only the accessibility flag, so they stand outside
  // the loop over widths.
  EXPECT_DOUBLE_EQ(HomePageLayout::gridRowSpacing(true), 18);
  EXPECT_DOUBLE_EQ(HomePageLayout::gridRowSpacing(false), 12);
  EXPECT_DOUBLE_EQ(HomePageLayout::addLabelWidth(true), 150);
  EXPECT_DOUBLE_EQ(HomePageLayout::addLabelWidth(false), 82);
}

struct ListCase {
  double width;
  int columns;
  int accessibilityColumns;
  double maxWidth;
  double padding;
};

TEST(AllShortcutsLayout, WidthClassesBelongToTheWiderClassAtTheirBounds) {
  // The fractions matter: 699.9 and 1049.9 must stay in the narrower class, so a width may not be
  // rounded before it is compared. Unlike the grid's, these content widths are fixed within a
  // class: 960 at 700 as well as at 1049.9.
  const ListCase cases[] = {
      {500, 4, 2, 520, 24},    {699.9, 4, 2, 520, 24},  {700, 6, 4, 960, 32},
      {1049.9, 6, 4, 960, 32}, {1050, 8, 4, 1180, 32}, {1400, 8, 4, 1180, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(AllShortcutsLayout::columnCount(c.width, false), c.columns);
    EXPECT_EQ(AllShortcutsLayout::columnCount(c.width, true), c.accessibilityColumns);
    EXPECT_DOUBLE_EQ(AllShortcutsLayout::contentMaxWidth(c.width), c.maxWidth);
    EXPECT_DOUBLE_EQ(AllShortcutsLayout::horizontalPadding(c.width), c.padding);
  }
}

TEST(ShortcutTileLayout, IconIsCappedAtOrdinaryTextSizesOnly) {
  // With the flag false, 60 is cut to 48 and an image of 34 to 28. With it true, 60 and 38 pass
  // through unchanged.
  EXPECT_DOUBLE_EQ(ShortcutTileLayout::outerSize(60, false), 48);
  EXPECT_DOUBLE_EQ(ShortcutTileLayout::imageSize(34, false), 28);
  EXPECT_DOUBLE_EQ(ShortcutTileLayout::outerSize(60, true), 60);
  EXPECT_DOUBLE_EQ(ShortcutTileLayout::imageSize(38, true), 38);
  // 40 is under the cap of 48 and is not raised to it.
  EXPECT_DOUBLE_EQ(ShortcutTileLayout::outerSize(40, false), 40);
  // The label keeps the given 82 at ordinary sizes but gets 150 at accessibility sizes, whatever
  // room the narrower figure stood for.
  EXPECT_DOUBLE_EQ(ShortcutTileLayout::maximumLabelWidth(82, false), 82);
  EXPECT_DOUBLE_EQ(ShortcutTileLayout::maximumLabelWidth(82, true), 150);
}

TEST(ShortcutContextMenuLayout, PanelSize) {
  const double row = ShortcutContextMenuLayout::rowHeight(17);
  EXPECT_DOUBLE_EQ(row, 52);  // 2.7 × 17 = 45.9 is under the minimum
  // 2.7 × 30 = 81 is above the minimum of 52, so here the factor decides.
  EXPECT_DOUBLE_EQ(ShortcutContextMenuLayout::rowHeight(30), 81);
  // The two heights differ by 58, which is one row of 52 and 6 more. Three rows therefore leave
  // 250 − 3 × 58 = 76 that does not depend on the row count.
  EXPECT_DOUBLE_EQ(ShortcutContextMenuLayout::panelHeight(3, row), 250);
  EXPECT_DOUBLE_EQ(ShortcutContextMenuLayout::panelHeight(2, row), 192);
  // Half of these widths, 86 and 110, are the half widths the placement cases below use.
  EXPECT_DOUBLE_EQ(ShortcutContextMenuLayout::panelWidth(false), 172);
  EXPECT_DOUBLE_EQ(ShortcutContextMenuLayout::panelWidth(true), 220);
}

// The anchor is the tile's x, y, width and height, in coordinates that start at the area's corner.
// `expected` is the centre of the panel, not its top left corner.
struct PlacementCase {
  const char* name;
  HomeRect anchor;
  HomeSize area;
  double halfWidth;
  HomePoint expected;
};

TEST(ShortcutContextMenuLayout, PlacementBesideTheTileWithinTheArea) {
  // The height of a panel with three rows of 52, so half of it, 125, appears in the vertical
  // clamps.
  const double h = 250;
  // The sums use a gap of 8 to the tile and a margin of 12 to the area. In the second case the
  // right side would centre at 974 and end at 1060, past 988, so the panel goes left to 706. In
  // the width of 200 the left side gives −74, which is raised to 12 + 86 = 98. At 150 the upper
  // bound, 52, is below the lower one, 98, and must win; std::clamp is undefined for such crossed
  // bounds. The low area does the same vertically: 63 wins over 137.
  const PlacementCase cases[] = {
      {"right of the tile", {100, 300, 80, 100}, {1000, 800}, 86, {100 + 80 + 8 + 86, 350}},
      {"left when the right would pass the margin", {800, 300, 80, 100}, {1000, 800}, 86, {800 - 8 - 86, 350}},
      {"left clamp", {20, 300, 80, 100}, {200, 800}, 86, {98, 350}},
      {"right clamp wins in a narrow area", {20, 300, 80, 100}, {150, 800}, 86, {150 - 12 - 86, 350}},
      {"top clamp", {100, 0, 80, 40}, {1000, 800}, 86, {274, 125 + 12}},
      {"bottom clamp wins in a low area", {100, 0, 80, 40}, {1000, 200}, 86, {274, 200 - 12 - 125}},
      {"wider panel at accessibility sizes", {100, 300, 80, 100}, {1000, 800}, 110, {100 + 80 + 8 + 110, 350}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortcutContextMenuLayout::placement(c.anchor, c.area, c.halfWidth, h), c.expected);
  }
}

TEST(HomeCards, EditorAndSettingsCardsShrinkToNothingAndStopAtTheirMaximum) {
  // Each side loses 32 and stops at zero: 32 gives 0, and 20 would give −12 but also gives 0. 300
  // by 200 gives 268 by 168, and large areas stop at 480 on both sides.
  EXPECT_EQ(shortcutEditorCardSize(32, 20), (HomeSize{0, 0}));
  EXPECT_EQ(shortcutEditorCardSize(300, 200), (HomeSize{268, 168}));
  EXPECT_EQ(shortcutEditorCardSize(2000, 1500), (HomeSize{480, 480}));
  EXPECT_EQ(homeSettingsCardSize(10, 10), (HomeSize{0, 0}));
  EXPECT_EQ(homeSettingsCardSize(2000, 1500), (HomeSize{600, 520}));
}

TEST(ShortcutContextAction, RawValuesRowsAndOfferedActions) {
  EXPECT_EQ(shortcutContextActionFromRaw("edit"), ShortcutContextAction::edit);
  EXPECT_EQ(shortcutContextActionFromRaw("delete"), ShortcutContextAction::del);
  EXPECT_EQ(shortcutContextActionFromRaw("share"), ShortcutContextAction::share);
  // Raw values are matched with their case, and an unknown word gives no action instead of a
  // default one.
  EXPECT_EQ(shortcutContextActionFromRaw("Edit"), std::nullopt);
  EXPECT_EQ(shortcutContextActionFromRaw("cancel"), std::nullopt);
  // The identifier carries the raw value "delete", while the enumerator is `del` because `delete`
  // is a C++ keyword.
  EXPECT_EQ(rowIdentifier(ShortcutContextAction::del), "home.shortcutAction.delete");
  const HomeShortcut site{"Site", "https://site.test/", 0, false};
  EXPECT_EQ(shortcutContextActions({site, false}).size(), 3u);
  // A sponsored item loses the edit action. The vectors are compared in order, so delete has to
  // come before share.
  EXPECT_EQ(shortcutContextActions({site, true}),
            (std::vector<ShortcutContextAction>{ShortcutContextAction::del, ShortcutContextAction::share}));
}

// Each shortcut gets a host of its own, so no two share a site and a sponsored site removes none
// of them by accident.
std::vector<HomeShortcut> catalogOf(int count) {
  std::vector<HomeShortcut> list;
  for (int i = 1; i <= count; ++i)
    list.push_back({"C" + std::to_string(i), "https://c" + std::to_string(i) + ".test/", 0, false});
  return list;
}

// Puts "*" before sponsored titles, so one comparison checks order, number and kind of the tiles.
std::vector<std::string> titles(const std::vector<HomeShortcutPreviewItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back((item.isSponsored ? "*" : "") + item.shortcut.title);
  return out;
}

TEST(HomeGrid, SponsoredEntriesFollowTheBestRankedShortcut) {
  const std::vector<HomeSponsoredShortcut> sponsored{{"S1", "https://s1.test/"}, {"S2", "https://s2.test/"}};
  EXPECT_EQ(titles(HomeGrid::previewItems(catalogOf(10), {})),
            (std::vector<std::string>{"C1", "C2", "C3", "C4", "C5", "C6", "C7"}));
  // The grid holds seven tiles. The two sponsored ones take places two and three, so after C1 only
  // four more shortcuts fit and C6 and C7 drop out.
  EXPECT_EQ(titles(HomeGrid::previewItems(catalogOf(10), sponsored)),
            (std::vector<std::string>{"C1", "*S1", "*S2", "C2", "C3", "C4", "C5"}));
  EXPECT_EQ(titles(HomeGrid::previewItems({}, sponsored)), (std::vector<std::string>{"*S1", "*S2"}));
  const auto items = HomeGrid::previewItems(catalogOf(1), sponsored);
  EXPECT_EQ(items[1].shortcut, (HomeShortcut{"S1", "https://s1.test/", 0x5B74DE, false}));
  // The same shortcut must have another id when it is not sponsored, so both can stand in one list
  // without being mixed up.
  EXPECT_NE(items[1].id(), (HomeShortcutPreviewItem{items[1].shortcut, false}.id()));
}

TEST(HomeGrid, ShortcutsOnASponsoredSiteLeaveTheGridAndHiddenEntriesAreNotShown) {
  auto catalog = catalogOf(10);
  catalog.insert(catalog.begin() + 1, {"Mine", "https://www.s1.test/page", 0, true});
  const std::vector<HomeSponsoredShortcut> sponsored{{"S1", "https://s1.test/"}};
  EXPECT_EQ(titles(HomeGrid::previewItems(catalog, sponsored)),
            (std::vector<std::string>{"C1", "*S1", "C2", "C3", "C4", "C5", "C6"}));

  const std::vector<HomeSponsoredShortcut> two{{"S1", "https://s1.test/"}, {"S2", "https://s2.test/"}};
  // The hidden address lacks the final slash of the sponsored one and must still match it.
  const auto visible = HomeGrid::visibleSponsored(two, {"https://s1.test"});
  EXPECT_EQ(titles(HomeGrid::previewItems(catalogOf(10), visible)),
            (std::vector<std::string>{"C1", "*S2", "C2", "C3", "C4", "C5", "C6"}));
  // Nothing is hidden here; an ftp address alone is enough to keep an entry out.
  EXPECT_TRUE(HomeGrid::visibleSponsored({{"Bad", "ftp://x.test/"}, {"None", ""}}, {}).empty());
}

TEST(HomeGrid, SponsoredLanguageGroup) {
  EXPECT_EQ(HomeGrid::sponsoredLanguage("zh"), "zh");
  EXPECT_EQ(HomeGrid::sponsoredLanguage("en"), "other");
  EXPECT_EQ(HomeGrid::sponsoredLanguage(""), "other");
}

// No value in `accepted` means that the typed text is refused.
struct AddressCase {
  const char* typed;
  std::optional<std::string> accepted;
};

TEST(ShortcutEditorRules, AcceptsHttpAddressesWithAHostAsTyped) {
  const AddressCase cases[] = {
      {"  example.com  ", "https://example.com"},
      {"HTTP://Example.COM/Path", "HTTP://Example.COM/Path"},
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
      // Typed without a scheme, local addresses keep to plain http.
      {"127.0.0.1:8731", "http://127.0.0.1:8731"},
      {"192.168.1.1", "http://192.168.1.1"},
      {"myhost:3000", "http://myhost:3000"},
      {"https://192.168.1.1", "https://192.168.1.1"},
      {"ftp://files.example.com", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"https://", std::nullopt},
      {"example.com/?next=http://other.test", std::nullopt}, // "://" only in the query: no prefix, no scheme
      {"exa mple.com", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(ShortcutEditorRules::acceptedAddress(c.typed), c.accepted);
  }
}

TEST(ShortcutEditorRules, BlankTextsCannotBeSubmittedAndNamesAreCutByGraphemes) {
  EXPECT_FALSE(ShortcutEditorRules::canSubmit("   ", "example.com"));
  EXPECT_FALSE(ShortcutEditorRules::canSubmit("Name", " \n "));
  EXPECT_TRUE(ShortcutEditorRules::canSubmit("Name", "example.com"));

  std::string forty;
  // Each character takes three bytes, so forty take 120 and the cut leaves 120 × 32 / 40 = 96.
  for (int i = 0; i < 40; ++i) forty += "e\u0301";  // two code points, one character each
  const std::string cut = ShortcutEditorRules::limitedName(forty);
  EXPECT_EQ(cut.size(), forty.size() * 32 / 40);
  EXPECT_EQ(graphemeCount(cut), 32u);
  EXPECT_EQ(ShortcutEditorRules::limitedName("short"), "short");
  std::string flags;
  // A flag is one character made of two code points. Counting code points would leave 16 flags
  // where 32 are expected.
  for (int i = 0; i < 33; ++i) flags += "\U0001F1EB\U0001F1F7";
  EXPECT_EQ(graphemeCount(ShortcutEditorRules::limitedName(flags)), 32u);
}

} // namespace
