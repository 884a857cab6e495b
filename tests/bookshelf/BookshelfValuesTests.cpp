// The bookshelf's plain rules: cover titles and styles, the page and home
// card measures, the background fill, the reader's panel choices and the
// bookmark store with its JSON.
#include <gtest/gtest.h>

#include <cmath>

#include "reader/bookshelf/ReaderBookshelfMeasures.h"
#include "reader/bookshelf/ReaderPanels.h"
#include "reader/bookshelf/background/ReaderBackgroundFill.h"
#include "reader/bookshelf/covers/ReaderBookCoverStyle.h"
#include "reader/bookshelf/marks/ReaderBookmark.h"
#include "reader/screen/ReaderBackgroundTexture.h"
#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"

namespace {

// Each row pairs a stored title with what the cover shows. The cut falls at the earliest spaced
// dash, whichever kind it is: both "A – B - C" and "A - B — C" give "A". A hyphen without spaces,
// as in "Well-Known", cuts nothing. Where cutting would leave nothing, as with "《》" or a title
// that is just an author note, the stored text stays. A title of spaces alone does become empty.
TEST(ReaderBookCoverTitle, CutsTheAuthorAndTheBracketsAndKeepsWhatWouldVanish) {
  // Three hundred characters come back whole, so this function sets no length limit; fitting the
  // text is left to the cover's own layout.
  const std::string longTitle(300, 'x');
  const struct {
    std::string stored, shown;
  } cases[] = {
      {"Winter Tales - An Author", "Winter Tales"},
      {"A \u2013 B - C", "A"},
      {"A - B \u2014 C", "A"},
      {"Well-Known Stories", "Well-Known Stories"},
      {"《Winter Tales》 - Someone", "Winter Tales"},
      {"《A》 - B", "A"},
      {"作者：X", "作者：X"},
      {"书名 作者:某人", "书名"},
      {"《》", "《》"},
      {"《", "《"},
      {"  \n Spaced Out \t ", "Spaced Out"},
      {"     ", ""},
      {"%@ %d %s", "%@ %d %s"},
      {longTitle, longTitle},
  };
  // The stored title is printed on failure, since the loop runs every row through the same line.
  for (const auto& c : cases) EXPECT_EQ(readerBookCoverDisplayTitle(c.stored), c.shown) << c.stored;
}

// With ten styles, 23 leaves 3 and -3 counts as 3. The smallest 64-bit integer has the magnitude
// 9223372036854775808, which leaves 8. That magnitude does not fit the signed type, so negating
// the value before taking the remainder would overflow.
TEST(ReaderBookCoverStyle, IndexPicksTheStyleByItsRemainderAndANegativeOneByItsMagnitude) {
  const auto& palette = ReaderBookCoverStyle::palette();
  // Addresses are compared, so forIndex has to hand out the palette's own element and not an equal
  // copy.
  EXPECT_EQ(&ReaderBookCoverStyle::forIndex(10), &palette[0]);
  EXPECT_EQ(&ReaderBookCoverStyle::forIndex(23), &palette[3]);
  EXPECT_EQ(&ReaderBookCoverStyle::forIndex(-3), &palette[3]);
  EXPECT_EQ(&ReaderBookCoverStyle::forIndex(-10), &palette[0]);
  EXPECT_EQ(&ReaderBookCoverStyle::forIndex(std::numeric_limits<std::int64_t>::min()), &palette[8]);
  const ReaderBookCoverStyle::Art arts[] = {
      ReaderBookCoverStyle::Art::toast, ReaderBookCoverStyle::Art::cup,      ReaderBookCoverStyle::Art::leaf,
      ReaderBookCoverStyle::Art::flower, ReaderBookCoverStyle::Art::cloud,   ReaderBookCoverStyle::Art::moon,
      ReaderBookCoverStyle::Art::mountain, ReaderBookCoverStyle::Art::candle, ReaderBookCoverStyle::Art::feather,
      ReaderBookCoverStyle::Art::key};
  // The order of the pictures matters as much as the set: a style is picked by position, so moving
  // an entry would give existing books another cover.
  for (std::size_t index = 0; index < palette.size(); ++index) {
    EXPECT_EQ(palette[index].art, arts[index]) << index;
    EXPECT_DOUBLE_EQ(palette[index].glow.alpha, 0.24);
    EXPECT_DOUBLE_EQ(palette[index].artSoftColor.alpha, 0.22);
    // The soft colour is the picture's own colour at a lower alpha; the red channel stands in for
    // the comparison.
    EXPECT_EQ(palette[index].artSoftColor.red, palette[index].artColor.red);
    EXPECT_EQ(palette[index].text, (reader::ReaderColor{37 / 255.0, 29 / 255.0, 18 / 255.0, 1}));
  }
  EXPECT_EQ(palette[4].background[0], reader::ReaderColor::rgb255(220, 239, 255));
  EXPECT_EQ(palette[9].artColor, reader::ReaderColor::rgb255(173, 123, 46));
}

// The flag chooses between two sets of measures, and the sizes passed in then scale or cap them.
TEST(ReaderBookCoverMetrics, TheTwoLayoutsFollowTheirTable) {
  const auto normal = ReaderBookCoverMetrics::forLayout(false, 160, 213);
  EXPECT_EQ(normal.emblemSize, 34);
  EXPECT_EQ(normal.titleLineLimit, 2);
  EXPECT_DOUBLE_EQ(normal.titleMinimumScale, 0.78);
  // On a cover 60 wide the emblem takes 0.36 of the width, 21.6. The same share of 160 would be
  // 57.6, yet the cover above gets 34, so the share applies to small covers and the fixed size
  // holds on larger ones.
  EXPECT_DOUBLE_EQ(ReaderBookCoverMetrics::forLayout(false, 60, 80).emblemSize, 0.36 * 60);
  const auto window = ReaderBookCoverMetrics::forLayout(true, 100, 140);
  EXPECT_EQ(window.emblemSize, 18);
  EXPECT_EQ(window.titleLineLimit, 4);
  // In the second layout 35 is a quarter of the height of 140, and the trailing padding of 11
  // below is 0.11 of the width of 100.
  EXPECT_DOUBLE_EQ(window.titleTopPadding, 35);
  EXPECT_DOUBLE_EQ(window.emblemTrailingPadding, 11);
}

// The padding steps from 24 to 32 at a width of exactly 700, and the content stops growing at
// 1180. A page 1400 wide has 220 to spare, and half of it, 110, goes before the content. A width
// that is not a number counts as narrow, with no content width.
TEST(ReaderBookshelfPageMeasures, PaddingAndContentWidthFollowThePageWidth) {
  const struct {
    double width, padding, content, leading;
  } cases[] = {
      {700, 32, 700, 0}, {699, 24, 699, 0}, {1400, 32, 1180, 110}, {1180, 32, 1180, 0}, {NAN, 24, 0, 0},
  };
  // Exact comparison works here even for the last row, because the results are finite although the
  // width is not.
  for (const auto& c : cases) {
    EXPECT_EQ(ReaderBookshelfPageMeasures::sidePadding(c.width), c.padding) << c.width;
    EXPECT_EQ(ReaderBookshelfPageMeasures::contentWidth(c.width), c.content) << c.width;
    EXPECT_EQ(ReaderBookshelfPageMeasures::contentLeading(c.width), c.leading) << c.width;
  }
}

// A further column fits once its minimum of 108 and a gap of 16 do, so the count is (width + 16) /
// 124 rounded down, and at least one. At 231 that is 247 / 124, one column; at 232 it is 248 /
// 124, two columns of (232 - 16) / 2 = 108. At 636 it is five columns of (636 - 64) / 5 = 114.4. A
// column never grows past 160, which is why 231 and 336 leave space over.
TEST(ReaderBookshelfGridMetrics, ColumnsOf108To160FitSixteenApart) {
  const struct {
    double width;
    std::size_t columns;
    double columnWidth;
  } cases[] = {
      {100, 1, 108},       // too narrow for one: one of the minimum width
      {108, 1, 108},       {231, 1, 160}, {232, 2, 108},
      {336, 2, 160},       // the rest stays free on the trailing side
      {1180 - 64, 9, 988.0 / 9},  // the widest column: nine of them
      {700 - 64, 5, 114.4},
  };
  for (const auto& c : cases) {
    // The title height of 30 is below the reserved 35, so the row height expected further down
    // uses 35.
    const auto m = ReaderBookshelfGridMetrics::forWidth(c.width, 30);
    EXPECT_EQ(m.columns, c.columns) << c.width;
    EXPECT_NEAR(m.columnWidth, c.columnWidth, 1e-6) << c.width;
    EXPECT_NEAR(m.coverHeight, m.columnWidth / 0.75, 1e-9);
    EXPECT_NEAR(m.rowHeight, m.coverHeight + 7 + 35, 1e-9) << "a short title still takes 35";
  }
  // Two columns of 108 give covers 108 / 0.75 = 144 high, and a title height of 40 is above the
  // minimum of 35, so it counts in full.
  const auto m = ReaderBookshelfGridMetrics::forWidth(232, 40);
  EXPECT_NEAR(m.rowHeight, 144 + 7 + 40, 1e-9);
  EXPECT_EQ(m.rows(1), 1u);
  // Three books in two columns round up to two rows, and the height below has one gap of 12
  // between them, none after the last.
  EXPECT_EQ(m.rows(3), 2u);
  EXPECT_NEAR(m.height(3), 2 * m.rowHeight + 12, 1e-9);
  // Positions count from zero: cell 3 is the second column of the second row, so it starts at 108
  // + 16 = 124 across and one row plus one gap down.
  EXPECT_NEAR(m.cellX(3), 124, 1e-9);
  EXPECT_NEAR(m.cellY(3), m.rowHeight + 12, 1e-9);
  // With no books there are no rows and so no gaps; the height must come out as zero and not as
  // minus one gap.
  EXPECT_EQ(ReaderBookshelfGridMetrics::forWidth(0, 30).height(0), 0);
}

// The first two numbers depend on the layout alone and stay the same with accessibility sizes. The
// other three describe the label: with accessibility sizes they are 150, 104 and 3 in both
// layouts, otherwise the third value still follows the layout with 94 or 112.
TEST(ReaderHomeBookTileMeasures, WidthChoosesTheLayoutAndAccessibilitySizesTheLabelOnly) {
  // The step from three to seven books lies at 700 itself, so 699.5 must not be rounded up to it.
  EXPECT_EQ(ReaderHomeBookTileMeasures::bookCount(699.5), 3u);
  EXPECT_EQ(ReaderHomeBookTileMeasures::bookCount(700), 7u);
  const auto narrow = ReaderHomeBookTileMeasures::forLayout(false, false);
  EXPECT_EQ(narrow, (ReaderHomeBookTileMeasures{88, 112, 94, 36, 2}));
  const auto wide = ReaderHomeBookTileMeasures::forLayout(true, false);
  EXPECT_EQ(wide, (ReaderHomeBookTileMeasures{104, 132, 112, 36, 2}));
  EXPECT_EQ(ReaderHomeBookTileMeasures::forLayout(true, true), (ReaderHomeBookTileMeasures{104, 132, 150, 104, 3}));
  EXPECT_EQ(ReaderHomeBookTileMeasures::forLayout(false, true), (ReaderHomeBookTileMeasures{88, 112, 150, 104, 3}));
}

// The scale is the larger of the two ratios of area to picture, and each offset is half of the
// area minus the scaled picture. For 50x50 in 200x100 the ratios are 4 and 2; at 4 the picture is
// 200x200, so the vertical offset is (100 - 200) / 2 = -50. An offset is therefore negative on the
// side that is cropped and zero on the other.
TEST(ReaderBackgroundFill, ScalesToCoverCentredAndCropsEquallyAtBothEnds) {
  const struct {
    double pw, ph, aw, ah;
    ReaderBackgroundFill fill;
  } cases[] = {
      {200, 100, 100, 100, {1, -50, 0}},     // narrower area: cut at left and right
      {100, 200, 100, 100, {1, 0, -50}},     // shorter area: cut at top and bottom
      {50, 50, 200, 100, {4, 0, -50}},       // scaled up
      {300, 200, 300, 200, {1, 0, 0}},
      {0, 100, 100, 100, {}},                // nothing to draw
      {100, 100, 0, 100, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReaderBackgroundFill::aspectFill(c.pw, c.ph, c.aw, c.ah), c.fill) << c.pw << "x" << c.ph;
}

// The accepted raw values run from -1 to 8. The values tested on either side, -2 and 9, are the
// nearest ones that must be refused.
TEST(ReaderBackgroundTexture, RawValuesOutsideTheTableGiveNone) {
  for (const std::int64_t raw : {-2, 9, 100}) EXPECT_FALSE(reader::readerBackgroundTextureFromRaw(raw)) << raw;
  EXPECT_EQ(reader::readerBackgroundTextureFromRaw(-1), reader::ReaderBackgroundTexture::followTheme);
  EXPECT_EQ(reader::readerBackgroundTextureFromRaw(8), reader::ReaderBackgroundTexture::desert);
}

TEST(ReaderPanels, AutoPageModeConvertsOnlyItsTwoValues) {
  EXPECT_EQ(readerAutoPageModeFromRaw(0), ReaderAutoPageMode::scroll);
  EXPECT_EQ(readerAutoPageModeFromRaw(1), ReaderAutoPageMode::cover);
  for (const std::int64_t raw : {2, -1, -100}) EXPECT_FALSE(readerAutoPageModeFromRaw(raw)) << raw;
  EXPECT_EQ(allReaderAutoPageModes[0], ReaderAutoPageMode::scroll);
  EXPECT_EQ(toRaw(ReaderAutoPageMode::cover), 1);
  // An optional without a value is unequal to whatever panel it is compared with, so "no panel
  // open" needs no enumerator of its own.
  const std::optional<TalvoReaderPanel> none;
  EXPECT_NE(none, TalvoReaderPanel::guide);
  EXPECT_NE(TalvoReaderPanel::tts, TalvoReaderPanel::ttsVoices);
  EXPECT_EQ(std::hash<ReaderCatalogTab>{}(ReaderCatalogTab::bookmarks), std::hash<ReaderCatalogTab>{}(ReaderCatalogTab::bookmarks));
}

// --- Bookmarks ---------------------------------------------------------------

ReaderBookmark mark(std::string title, std::optional<std::int64_t> offset = std::nullopt) {
  // The bookmarks differ in title and offset; the remaining fields set here are the same for each.
  // Without an offset the field stays unset, which the JSON tests rely on.
  ReaderBookmark bookmark;
  bookmark.chunkIndex = 3;
  bookmark.characterOffset = offset;
  bookmark.pageIndex = 1;
  bookmark.title = std::move(title);
  bookmark.preview = "Some text";
  // A quarter of a second is exact in binary, so the date can be compared for equality after a
  // trip through JSON.
  bookmark.createdAt = foundation::Date::sinceReferenceDate(60.25);
  return bookmark;
}

// The defaults file lies inside the temporary home, so the home must be declared first: members
// are built in this order and destroyed in reverse. Each test gets its own fixture and so starts
// with nothing stored.
struct ReaderBookmarkStore : ::testing::Test {
  testsupport::TempTalvoHome home;
  runtime::UserDefaults defaults{home.path() / "bookmarks-defaults.json"};
  // Puts raw text under the bookmark key without going through the encoder, which lets a test
  // store values that save would not write.
  void store(const std::string& json) { defaults.setData(ReaderBookmark::defaultsKey, json); }
};

// Saving replaces the list of one book inside the shared value and leaves the other books' lists
// as they were.
TEST_F(ReaderBookmarkStore, SavesOneBookWithoutTouchingAnotherAndLoadsInSavedOrder) {
  EXPECT_TRUE(ReaderBookmark::load("/a.txt#", defaults).empty()) << "nothing stored";
  // "second" stands before "first" on purpose, with equal dates: sorting by title on save or load
  // would change the order and fail the comparison.
  const std::vector<ReaderBookmark> a = {mark("second", 10), mark("first")};
  const std::vector<ReaderBookmark> b = {mark("other", 7)};
  ReaderBookmark::save(a, "/a.txt#", defaults);
  ReaderBookmark::save(b, "/b.epub#", defaults);
  EXPECT_EQ(ReaderBookmark::load("/a.txt#", defaults), a);
  EXPECT_EQ(ReaderBookmark::load("/b.epub#", defaults), b);
  ReaderBookmark::save({}, "/a.txt#", defaults);
  EXPECT_TRUE(ReaderBookmark::load("/a.txt#", defaults).empty());
  EXPECT_EQ(ReaderBookmark::load("/b.epub#", defaults), b);
  // The raw JSON is read because load returns an empty list both for a missing key and for a
  // stored empty list.
  const auto stored = nlohmann::json::parse(*defaults.dataValue(ReaderBookmark::defaultsKey));
  EXPECT_TRUE(stored.at("/a.txt#").is_array()) << "an empty list stays stored under its key";
  EXPECT_TRUE(stored.at("/a.txt#").empty());
}

// Fixes the stored form, so that a change to the encoder that would alter existing files shows up
// here.
TEST_F(ReaderBookmarkStore, WritesTheRecordsKeysAndSecondsSince2001) {
  const auto bookmark = mark("Chapter", std::nullopt);
  const auto json = encodeReaderBookmark(bookmark);
  EXPECT_FALSE(json.contains("characterOffset")) << "absent, not null";
  EXPECT_EQ(json.at("createdAt").get<double>(), 60.25);
  EXPECT_EQ(json.at("id").get<std::string>(), bookmark.id.uuidString());
  EXPECT_EQ(json.at("id").get<std::string>().size(), 36u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  // The vectors compare in order, so the sequence of the keys is fixed along with their names.
  // characterOffset is missing because this bookmark has none.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "chunkIndex", "pageIndex", "title", "preview", "createdAt"}));
  // A "#" always follows the path, even with nothing after it. In the second call the path already
  // ends in the entry's name, and the name is still added once more.
  EXPECT_EQ(ReaderBookmark::bookKey("/books/a.txt", std::nullopt), "/books/a.txt#");
  EXPECT_EQ(ReaderBookmark::bookKey("/b.zip#ch1.txt", "ch1.txt"), "/b.zip#ch1.txt#ch1.txt");
}

// Null counts the same as an absent optional field, and an unknown field is ignored. A wrong type,
// a missing title or a malformed id makes the whole value unreadable. The number 2.0 is refused as
// a chunk index because the JSON parser keeps it as a floating-point number, not an integer.
TEST_F(ReaderBookmarkStore, DecodesOptionalFieldsAndRejectsTheWholeValueForOneBadRecord) {
  const std::string id = "6F9619FF-8B86-D011-B42D-00CF4FC964FF";
  // The extra text goes in just before the closing brace, so it has to begin with its own comma.
  auto record = [&](const std::string& extra) {
    return R"({"id":")" + id + R"(","chunkIndex":2,"title":"T","preview":"P","createdAt":1.5)" + extra + "}";
  };
  const struct {
    std::string value;
    bool readable;
  } cases[] = {
      {"{\"k\":[" + record("") + "]}", true},
      {"{\"k\":[" + record(R"(,"characterOffset":null,"pageIndex":null,"extra":true)") + "]}", true},
      {"{\"k\":[" + record(R"(,"characterOffset":12)") + "]}", true},
      {"{\"k\":[]}", true},
      {"not json", false},
      {"[]", false},
      {"{\"k\":{}}", false},
      {R"({"k":[{"id":")" + id + R"(","chunkIndex":2,"preview":"P","createdAt":1}]})", false},  // no title
      {"{\"k\":[" + record(R"(,"characterOffset":"12")") + "]}", false},
      {"{\"k\":[" + record(R"(,"pageIndex":1.5)") + "]}", false},
      {R"({"k":[{"id":"nope","chunkIndex":2,"title":"T","preview":"P","createdAt":1}]})", false},
      {R"({"k":[{"id":")" + id + R"(","chunkIndex":2.0,"title":"T","preview":"P","createdAt":1}]})", false},
  };
  for (const auto& c : cases) {
    store(c.value);
    const auto loaded = ReaderBookmark::load("k", defaults);
    // load gives an empty list for unreadable data as well as for an empty one; the decoder's
    // optional is what tells the two apart.
    EXPECT_EQ(decodeReaderBookmarks(c.value).has_value(), c.readable) << c.value;
    // A stored empty list is readable but has no record to look at, so it takes the other branch
    // with the unreadable values.
    if (c.readable && c.value != "{\"k\":[]}") {
      ASSERT_EQ(loaded.size(), 1u) << c.value;
      EXPECT_EQ(loaded[0].id.uuidString(), id);
      EXPECT_EQ(loaded[0].chunkIndex, 2);
      EXPECT_EQ(loaded[0].createdAt.timeIntervalSinceReferenceDate(), 1.5);
    } else {
      EXPECT_TRUE(loaded.empty()) << c.value;
    }
  }
  // The loop checks that a null is accepted; this checks that it comes out as no value and not as
  // zero, which would be a real position.
  store("{\"k\":[" + record(R"(,"characterOffset":null)") + "]}");
  const auto loaded = ReaderBookmark::load("k", defaults);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_FALSE(loaded[0].characterOffset);
  EXPECT_FALSE(loaded[0].pageIndex);
}

// The old text is kept unchanged under a second key before the new value replaces it. The list for
// "old" is not carried over: the new value holds the saved book and nothing else.
TEST_F(ReaderBookmarkStore, ASaveOverAnUnreadableValueKeepsACopyAndWritesOnlyItsBook) {
  const std::string broken = R"({"old":[{"id":"x"}]})";
  store(broken);
  ReaderBookmark::save({mark("new")}, "book#", defaults);
  EXPECT_EQ(defaults.dataValue(ReaderBookmark::unreadableDefaultsKey), broken);
  const auto books = decodeReaderBookmarks(*defaults.dataValue(ReaderBookmark::defaultsKey));
  ASSERT_TRUE(books);
  ASSERT_EQ(books->size(), 1u);
  EXPECT_EQ(books->front().first, "book#");
}

// JSON has no way to write NaN as a number. The save has to give up as a whole, leaving the
// earlier bookmark in place, because a record with an unreadable date would make the whole value
// unreadable on the next load.
TEST_F(ReaderBookmarkStore, ADateThatIsNotANumberStoresNothing) {
  ReaderBookmark::save({mark("kept")}, "book#", defaults);
  // Compares the stored text itself, so even a rewrite with the same bookmarks in another form
  // would be noticed.
  const auto before = defaults.dataValue(ReaderBookmark::defaultsKey);
  auto bad = mark("bad");
  bad.createdAt = foundation::Date(std::nan(""));
  ReaderBookmark::save({bad}, "book#", defaults);
  EXPECT_EQ(defaults.dataValue(ReaderBookmark::defaultsKey), before);
}

} // namespace
