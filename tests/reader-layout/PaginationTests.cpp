/*
 * Checks how UTF-8 text is cut into pages whose ranges count UTF-16 units, and what those pages
 * hold once laid out. Most tests send a chunk through ReaderPagination::paginate with a style and
 * a page size, then compare the slices with the source text, often through expectContiguous. Where
 * two chunks meet, the tail length from the first call must be fed into the second, so those calls
 * have an order. The rules for kept lines, blank pages, page lookup and picture sizes are also
 * called directly with worked numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <pango/pango.h>

#include "LayoutTestTexts.h"
#include "foundation/Utf16.h"
#include "reader/layout/ReaderInlineImageLayout.h"
#include "reader/layout/ReaderPagination.h"
#include "support/TestImages.h"

namespace {

using reader::ReaderInlineImageLayout;
using reader::ReaderPageLook;
using reader::ReaderPagination;
using reader::ReaderSize;
using reader::ReaderTextStyle;
using reader::Utf16Range;

// Tests that need a title copy this style and set firstLineIsTitle on the copy, so the shared one
// stays the same for the rest.
const ReaderTextStyle latinStyle{{"DejaVu Sans", 18}, {0, 0, 0, 1}, 1, 6, false};
constexpr ReaderSize smallPage{300, 240};

// Counts in the signed 64-bit type the ranges are compared in. An emoji such as 😀 takes four bytes
// in UTF-8 but counts as two here.
std::int64_t units(std::string_view text) { return static_cast<std::int64_t>(foundation::utf16Length(text)); }

// Pages follow each other without gaps or overlaps, and their text is their range.
void expectContiguous(const std::vector<reader::ReaderPageSlice>& pages, std::string_view text) {
  // A fatal assertion leaves only this helper, not the test that called it. It has to come first
  // because pages.back() below needs at least one page.
  ASSERT_FALSE(pages.empty());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto& page = pages[i];
    EXPECT_EQ(units(page.text), page.range.length) << "page " << i;
    // The location counts UTF-16 units but substr wants bytes, so it is converted first. The
    // length needs no conversion, since page.text.size() is already in bytes.
    const auto from = foundation::utf16OffsetToByte(text, static_cast<std::size_t>(page.range.location));
    EXPECT_EQ(page.text, std::string(text.substr(from, page.text.size()))) << "page " << i;
    if (i > 0) {
      EXPECT_EQ(pages[i - 1].range.end(), page.range.location) << "page " << i;
    }
  }
  // The joins between pages could all match while the end of the text was lost; this catches a cut
  // that stops early.
  EXPECT_EQ(pages.back().range.end(), units(text));
}

TEST(Pagination, EmptyChunkIsOneEmptyPage) {
  auto style = latinStyle;
  style.firstLineIsTitle = true;
  const auto pages = ReaderPagination::paginate("", 7, style, {}, smallPage);
  // An empty chunk still gives a page, so code that takes the first or last page of a chunk has
  // one to take.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].range, (Utf16Range{0, 0}));
  EXPECT_TRUE(pages[0].startsAtParagraphBoundary);
  EXPECT_TRUE(pages[0].firstLineIsTitle);
  // The id starts with the chunk number passed in, 7, followed by the range's location and length,
  // both 0.
  EXPECT_EQ(pages[0].id(), "7:0:0:0");
}

TEST(Pagination, ShortChunkIsOnePageAndTitleFollowsTheStyle) {
  auto style = latinStyle;
  style.firstLineIsTitle = true;
  const auto pages = ReaderPagination::paginate("Chapter One\nA short line.", 2, style, {}, smallPage);
  ASSERT_EQ(pages.size(), 1u);
  // 11 units for the title, 1 for the line break and 13 for the second line make 25.
  EXPECT_EQ(pages[0].range, (Utf16Range{0, 25}));
  EXPECT_TRUE(pages[0].firstLineIsTitle);
}

TEST(Pagination, LongChunksCutIntoContiguousPagesWithTheirFlags) {
  for (const auto& text : {layouttest::englishChunk(), layouttest::chineseChunk(), layouttest::mixedChunk()}) {
    auto style = latinStyle;
    style.firstLineIsTitle = true;
    const auto pages = ReaderPagination::paginate(text, 3, style, {}, smallPage);
    // With at least three pages there is an inner page with a neighbour on both sides, so both
    // kinds of join get checked.
    ASSERT_GT(pages.size(), 2u);
    expectContiguous(pages, text);
    EXPECT_TRUE(pages[0].firstLineIsTitle);
    bool sawMidParagraph = false;
    // The style says "title" for the whole chunk, yet only the page that holds the chunk's first
    // line may carry the flag; hence the loop starts at 1.
    for (std::size_t i = 1; i < pages.size(); ++i) {
      EXPECT_FALSE(pages[i].firstLineIsTitle);
      // The flag stored on a page must agree with the answer worked out from the whole chunk at
      // that page's offset.
      EXPECT_EQ(pages[i].startsAtParagraphBoundary,
                ReaderPagination::startsAtParagraphBoundary(text, pages[i].range.location));
      sawMidParagraph |= !pages[i].startsAtParagraphBoundary;
    }
    // The English paragraphs are taller than the page.
    if (text == layouttest::englishChunk()) {
      EXPECT_TRUE(sawMidParagraph);
    }
  }
}

// Two chunks of one chapter read as one text: the first one's last page takes
// the start of the next chunk, which goes on from there; a chunk that would be
// taken whole keeps its own page.
TEST(Pagination, PagesFlowAcrossAChunkSeamAsInOneText) {
  bool sawTail = false;
  for (const auto& text : {layouttest::englishChunk(), layouttest::chineseChunk(), layouttest::mixedChunk()}) {
    // The cut falls after the first line break past the middle, and the break stays with the first
    // part, so the second part begins a paragraph. Searching from a byte in the middle of a
    // character does no harm, as '\n' never occurs inside a longer UTF-8 sequence.
    const auto seamAt = text.find('\n', text.size() / 2);
    ASSERT_NE(seamAt, std::string::npos);
    const std::string first = text.substr(0, seamAt + 1);
    const std::string second = text.substr(seamAt + 1);
    const auto whole = ReaderPagination::paginate(text, 0, latinStyle, {}, smallPage);
    // The first chunk is cut with the second in view, so its last page can be filled up from
    // there.
    const auto head = ReaderPagination::paginate(first, 0, latinStyle, {}, smallPage,
                                                 {.carriedIn = 0, .following = second, .followingImages = nullptr});
    // Number of UTF-16 units the last page took from the second chunk. It must go into the next
    // call as carriedIn, or that text would be shown twice.
    const auto tail = head.back().tailLength;
    const auto rest = ReaderPagination::paginate(second, 1, latinStyle, {}, smallPage,
                                                 {.carriedIn = tail, .following = {}, .followingImages = nullptr});
    ASSERT_EQ(head.size() + rest.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      // Pages of the second chunk come after those of the first, so their index is shifted by
      // head.size().
      const auto& page = i < head.size() ? head[i] : rest[i - head.size()];
      EXPECT_EQ(page.text, whole[i].text) << "page " << i;
    }
    for (std::size_t i = 0; i + 1 < head.size(); ++i) EXPECT_EQ(head[i].tailLength, 0) << "page " << i;
    // The range stops at the chunk's own end even when the page's text runs on into the next
    // chunk. With a tail, text is therefore longer than range, and expectContiguous would not hold
    // for this page.
    EXPECT_EQ(head.back().range.end(), units(first));
    EXPECT_EQ(rest.front().range.location, tail);
    EXPECT_EQ(rest.front().startsAtParagraphBoundary, ReaderPagination::startsAtParagraphBoundary(second, tail));
    EXPECT_EQ(rest.back().range.end(), units(second));
    sawTail |= tail > 0;
    if (tail > 0) {
      // A tail is added to the id as "+length", so the same range with and without borrowed text
      // gives two different ids.
      EXPECT_EQ(head.back().id(),
                fmt::format("0:{}:{}:0+{}", head.back().range.location, head.back().range.length, tail));
    }
  }
  // If no text had a tail, the comparisons above would pass without testing the seam, so at least
  // one must have one.
  EXPECT_TRUE(sawTail);

  // A next chunk shorter than the rest of the page is not taken whole.
  const std::string first = "A first paragraph.\n";
  const auto pages = ReaderPagination::paginate(
      first, 0, latinStyle, {}, smallPage, {.carriedIn = 0, .following = "Last line.\n", .followingImages = nullptr});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].tailLength, 0);
  EXPECT_EQ(pages[0].text, first);
}

TEST(Pagination, ParagraphsPartWithTwoLinesOnEachSideOrMoveWholeWhenShort) {
  // One row of the line rule: how many lines fit, how many the paragraph still has, whether its
  // first line is on this page, whether other lines stand above it, and how many lines should
  // stay.
  struct Rule {
    int fitting;
    int lines;
    bool startsOnPage;
    bool holdsMoreAbove;
    int kept;
  };
  // With 5 of 6 fitting, 4 stay so that 2 go on together. With 2 of 3 fitting, leaving 2 would
  // strand 1, so none stay and the paragraph moves whole. With nothing above it, moving would
  // leave an empty page, so 1 of 3 stays where it is. A paragraph that fits, 4 of 4, is not split.
  const std::vector<Rule> rules = {
      {3, 6, true, true, 3},   {5, 6, true, true, 4},  {1, 6, true, true, 0},  {2, 3, true, true, 0},
      {1, 2, true, true, 0},   {0, 4, true, true, 0},  {2, 4, true, true, 2},  {3, 4, true, true, 2},
      {8, 9, false, false, 7}, {1, 3, true, false, 1}, {2, 3, true, false, 2}, {1, 3, false, false, 1},
      {4, 4, true, true, 4},
  };
  for (const auto& r : rules)
    EXPECT_EQ(ReaderPagination::linesKeptOnPage(r.fitting, r.lines, r.startsOnPage, r.holdsMoreAbove), r.kept)
        << r.fitting << " of " << r.lines << (r.startsOnPage ? ", first line here" : "")
        << (r.holdsMoreAbove ? ", below other lines" : "");

  // On real pages: three one-line paragraphs, then one of one word a line,
  // in a page with room for `room` of its lines.
  const ReaderTextStyle mono{{"DejaVu Sans Mono", 18}, {0, 0, 0, 1}, 0, 0, false};
  constexpr double width = 150;
  const auto probe = ReaderPageLook("x", mono, true, false).paragraphLayout(0, 0, static_cast<int>(width));
  PangoRectangle extents;
  // The second argument is the ink box, which is not needed; the logical box gives the full line
  // height even for a low letter such as "x". It comes in Pango units, so PANGO_PIXELS rounds it
  // to whole pixels.
  pango_layout_get_extents(probe.get(), nullptr, &extents);
  const double lineHeight = PANGO_PIXELS(extents.height);
  struct Case {
    int room;
    int lines;
    int onFirstPage;
  };
  // Rows of the table above that have lines above the paragraph and its first line on the page,
  // now run through real layout.
  for (const auto& c : std::vector<Case>{{3, 6, 3}, {5, 6, 4}, {1, 6, 0}, {2, 3, 0}, {1, 2, 0}, {2, 4, 2}, {3, 4, 2}}) {
    std::string text = "one\ntwo\nsix\n";
    // The two-digit number keeps the words equally long, so each takes one line of its own and
    // counting words counts lines.
    for (int word = 0; word < c.lines; ++word) text += fmt::format("{}word{:02}xxxx", word ? " " : "", word);
    text += "\nThe end.";
    // Room for the three short paragraphs, c.room more lines and half a line. The half absorbs
    // rounding without letting in another line: for room 5 the page is 8.5 lines high.
    const auto pages =
        ReaderPagination::paginate(text, 0, mono, {}, ReaderSize{width, (3 + c.room + 0.5) * lineHeight});
    ASSERT_GE(pages.size(), 2u);
    expectContiguous(pages, text);
    int words = 0;
    for (auto at = pages[0].text.find("word"); at != std::string::npos; at = pages[0].text.find("word", at + 1))
      ++words;
    EXPECT_EQ(words, c.onFirstPage) << "room " << c.room << " for " << c.lines << " lines";
    EXPECT_TRUE(pages[0].text.starts_with("one\ntwo\nsix\n"));
  }

  // A paragraph longer than a page: each page full but for the two lines that go on together.
  std::string long17;
  for (int word = 0; word < 17; ++word) long17 += fmt::format("{}word{:02}xxxx", word ? " " : "", word);
  // Eight lines fit. The first page takes 8 of 17 and leaves 9; the second could take 8 but would
  // strand 1, so it takes 7; the last gets 2.
  const auto pages = ReaderPagination::paginate(long17, 0, mono, {}, ReaderSize{width, 8.5 * lineHeight});
  std::vector<std::size_t> perPage;
  // Each word holds exactly one 'w', so counting that letter gives the number of lines on the
  // page.
  for (const auto& page : pages)
    perPage.push_back(static_cast<std::size_t>(std::count(page.text.begin(), page.text.end(), 'w')));
  EXPECT_EQ(perPage, (std::vector<std::size_t>{8, 7, 2}));
}

// Paragraphs set apart by a blank line: no page starts a line low with the
// blank line at its top.
TEST(Pagination, PagesStartWithTheirFirstLineNotTheGapBetweenParagraphs) {
  // The gap comes as plain line feeds, as CRLF pairs and as two blank lines, since each has to be
  // skipped as a whole at a page start.
  for (const char* gap : {"\n\n", "\r\n\r\n", "\n\n\n"}) {
    const auto text = layouttest::repeated(
        "Call me by any name you like; the sea keeps none of them, and the ship goes on with the tide.", 40, gap);
    bool sawGapBreak = false;
    // Small steps in height move the page breaks through the text, so that some fall right at a
    // gap between paragraphs.
    for (double height = 120; height < 420; height += 11) {
      const auto pages = ReaderPagination::paginate(text, 0, latinStyle, {}, ReaderSize{300, height});
      expectContiguous(pages, text);
      for (std::size_t i = 1; i < pages.size(); ++i) {
        // Calling front() on an empty string is undefined, so the test stops here before the
        // checks below read it.
        ASSERT_FALSE(pages[i].text.empty());
        EXPECT_NE(pages[i].text.front(), '\n') << "page " << i << " at height " << height;
        EXPECT_NE(pages[i].text.front(), '\r') << "page " << i << " at height " << height;
        sawGapBreak |= pages[i].startsAtParagraphBoundary;
        // Skipping the gap must not lose the paragraph start: a page that begins a paragraph is
        // indented and one that goes on with a paragraph is not.
        EXPECT_TRUE(
            ReaderPagination::pageLook(pages[i], latinStyle, ReaderSize{300, height}).paragraphs().front().indented ==
            pages[i].startsAtParagraphBoundary);
      }
    }
    EXPECT_TRUE(sawGapBreak) << "some pages begin at a paragraph";
  }
}

TEST(Pagination, ParagraphIndentsFollowTheirExceptions) {
  // A text with its two page flags and the indent expected for each paragraph. The vectors are
  // compared whole, so a wrong number of paragraphs fails as well.
  struct Case {
    const char* text;
    bool startsAtBoundary;
    bool title;
    std::vector<bool> indented;
  };
  // No indent goes to a first paragraph continued from the page before, a title, a blank paragraph
  // or one that begins with its own space or tab. In the last row CRLF counts as one break and
  // U+2029 also ends a paragraph, which gives four paragraphs.
  const std::vector<Case> cases = {
      {"One\nTwo", true, false, {true, true}},
      {"One\nTwo", false, false, {false, true}},
      {"Title\nBody", true, true, {false, true}},
      {"\n\nBody", true, false, {false, false, true}},
      {"\u3000Ideographic\n\tTab\n Space\n\u00A0NoBreak\nPlain", true, false, {false, false, false, false, true}},
      {"CR\rCRLF\r\nLS\u2029End", true, false, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    const ReaderPageLook look(c.text, latinStyle, c.startsAtBoundary, c.title);
    std::vector<bool> indented;
    for (const auto& paragraph : look.paragraphs()) indented.push_back(paragraph.indented);
    EXPECT_EQ(indented, c.indented) << c.text;
  }
  // 36 is twice the style's font size of 18.
  EXPECT_EQ(ReaderPageLook("x", latinStyle, true, false).indentPixels(), 36);
}

TEST(Pagination, PageStartingMidParagraphIsNotIndented) {
  const auto text = layouttest::englishChunk();
  const auto pages = ReaderPagination::paginate(text, 0, latinStyle, {}, smallPage);
  for (const auto& page : pages) {
    const auto look = ReaderPagination::pageLook(page, latinStyle, smallPage);
    ASSERT_FALSE(look.paragraphs().empty());
    if (!page.startsAtParagraphBoundary) {
      EXPECT_FALSE(look.paragraphs().front().indented) << page.id();
    }
  }
}

TEST(Pagination, BlankPagesFoldIntoThePageBefore) {
  const std::string text = "ab\n\n\n";
  // The second range holds only line breaks, so its 2 units join the 3 before it and the page
  // becomes {0, 5}.
  EXPECT_EQ(ReaderPagination::mergingBlankPages({{0, 3}, {3, 2}}, text), (std::vector<Utf16Range>{{0, 5}}));
  // A leading blank run is dropped; a chunk of blanks is one page over everything.
  EXPECT_EQ(ReaderPagination::mergingBlankPages({{0, 2}, {2, 3}}, "\n\nabc"), (std::vector<Utf16Range>{{2, 3}}));
  // Space, zero-width space, byte order mark and tab are one UTF-16 unit each, hence a length of
  // 4.
  EXPECT_EQ(ReaderPagination::mergingBlankPages({{0, 2}, {2, 2}}, " \u200B\uFEFF\t"),
            (std::vector<Utf16Range>{{0, 4}}));
  EXPECT_FALSE(ReaderPagination::hasVisibleCharacters(" \n\r\t\u3000\u200B\uFEFF\x07"));
  // These three bytes are U+FFFC, the character that stands in for a picture. It counts as
  // visible, or a page with only a picture would be folded away as blank.
  EXPECT_TRUE(ReaderPagination::hasVisibleCharacters("  \xEF\xBF\xBC"));

  const std::string blanks(3000, '\n');
  const auto pages = ReaderPagination::paginate(blanks, 0, latinStyle, {}, smallPage);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].range, (Utf16Range{0, 3000}));

  // The added breaks run past the last words, and folding must keep them within the last page's
  // range, which still reaches the end of the text.
  const std::string trailing = layouttest::englishChunk() + std::string(400, '\n');
  const auto withTrailing = ReaderPagination::paginate(trailing, 0, latinStyle, {}, smallPage);
  expectContiguous(withTrailing, trailing);
  EXPECT_TRUE(ReaderPagination::hasVisibleCharacters(withTrailing.back().text));
}

TEST(Pagination, PageLookup) {
  // A page owns its start but not its end: 109 is on page 0 and 110 on page 1. Offsets before the
  // first range or past the last go to the nearest page, and an empty list answers 0.
  const std::vector<Utf16Range> ranges = {{10, 100}, {110, 100}, {210, 50}};
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {{-5, 0},  {0, 0},   {10, 0},  {109, 0},
                                                                    {110, 1}, {259, 2}, {260, 2}, {5000, 2}};
  for (const auto& [offset, page] : cases) EXPECT_EQ(ReaderPagination::pageIndex(offset, ranges), page) << offset;
  EXPECT_EQ(ReaderPagination::pageIndex(-5, {{0, 100}}), 0);
  EXPECT_EQ(ReaderPagination::pageIndex(42, {}), 0);
}

TEST(Pagination, ParagraphBoundariesCountUtf16Units) {
  // Units: a at 0, the line feed at 1, the emoji at 2 and 3, the carriage return at 4, b at 5.
  // Only 2 and 5 follow a break; 0 and below count as a start, while the end at 6 and beyond do
  // not.
  const std::string text = "a\n😀\rb";
  const std::vector<std::pair<std::int64_t, bool>> cases = {{-3, true}, {0, true}, {1, false}, {2, true}, {3, false},
                                                            {4, false}, {5, true}, {6, false}, {7, false}};
  for (const auto& [offset, expected] : cases)
    EXPECT_EQ(ReaderPagination::startsAtParagraphBoundary(text, offset), expected) << offset;
}

TEST(Pagination, AstralCharactersAndEmojiKeepRangesInUtf16Units) {
  const auto text = layouttest::mixedChunk();
  const auto pages = ReaderPagination::paginate(text, 1, latinStyle, {}, ReaderSize{220, 200});
  ASSERT_GT(pages.size(), 2u);
  expectContiguous(pages, text);
  for (const auto& page : pages) {
    // No page boundary splits a surrogate pair.
    const auto byte = foundation::utf16OffsetToByte(text, static_cast<std::size_t>(page.range.location));
    // The middle of a surrogate pair is no character start in UTF-8, so a location must survive
    // the trip to bytes and back unchanged.
    EXPECT_EQ(static_cast<std::int64_t>(foundation::byteToUtf16Offset(text, byte)), page.range.location);
  }
}

TEST(Pagination, PicturesScaleIntoThePage) {
  const auto size = [](std::int64_t w, std::int64_t h, std::optional<ReaderSize> box, double line) {
    return ReaderInlineImageLayout::drawnSize(w, h, box, line);
  };
  // Width decides here: 300 / 2000 is 0.15, so the height becomes 150. Small pictures are not
  // enlarged, and sizes of zero or less become 1.
  EXPECT_EQ(size(2000, 1000, ReaderSize{300, 500}, 20), std::make_pair(300, 150));
  EXPECT_EQ(size(10, 10, ReaderSize{300, 500}, 20), std::make_pair(10, 10));
  EXPECT_EQ(size(0, -5, ReaderSize{300, 500}, 20), std::make_pair(1, 1));
  // Two lines of 20 are kept free of the 500, so the height limit is 460 and the width shrinks by
  // the same 0.46.
  EXPECT_EQ(size(100, 1000, ReaderSize{300, 500}, 20), std::make_pair(46, 460));
  // Without a box the height still ends at 440; 400 * 440 / 900 is 195.6, cut down to 195.
  EXPECT_EQ(size(400, 900, std::nullopt, 20), std::make_pair(195, 440));
  // A page lower than three lines still leaves one line of room.
  EXPECT_EQ(size(100, 100, ReaderSize{300, 30}, 20), std::make_pair(20, 20));
  // The second number equals 16 + 20; the negative -3 takes nothing off either one.
  EXPECT_EQ(ReaderInlineImageLayout::spacingPair(16, -3, 20), std::make_pair(16.0, 36.0));
}

TEST(Pagination, PicturesPairWithPlaceholdersInOrder) {
  const std::string png = testsupport::plainImage(40, 20);
  // The placeholders sit at units 1 and 4. A range from 2 therefore misses the first, and the
  // range {0, 1} holds only the "a". A length of 100 may run past the text.
  const std::string text = "a\xEF\xBF\xBC b\xEF\xBF\xBC c";
  const std::vector<reader::ReaderInlineImage> three = {
      {"1", png, 40, 20, ""}, {"2", "not an image", 40, 20, ""}, {"3", png, 40, 20, ""}};
  // More images than placeholders: the third belongs to no page.
  EXPECT_EQ(ReaderInlineImageLayout::images({0, 100}, text, three).size(), 2u);
  EXPECT_EQ(ReaderInlineImageLayout::images({2, 100}, text, three).size(), 1u);
  EXPECT_EQ(ReaderInlineImageLayout::images({0, 1}, text, three).size(), 0u);

  ReaderPageLook look(text, latinStyle, true, false);
  look.attachImages(three, ReaderSize{300, 300});
  // Bytes that do not decode leave their placeholder a plain character.
  ASSERT_EQ(look.pictures().size(), 1u);
  // The offset is in bytes: the "a" takes byte 0, so the first placeholder starts at 1.
  EXPECT_EQ(look.pictures()[0].byteOffset, 1u);
  EXPECT_EQ(look.pictures()[0].width, 40);

  // More placeholders than images: the rest stay plain.
  ReaderPageLook fewer(text, latinStyle, true, false);
  fewer.attachImages({three[0]}, std::nullopt);
  EXPECT_EQ(fewer.pictures().size(), 1u);
  const auto pages = ReaderPagination::paginate(text, 0, latinStyle, {three[0]}, smallPage);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].inlineImages.size(), 1u);
}

TEST(Pagination, HostileSizesAndTextsStillMoveOn) {
  // With no space to break at, lines have to break inside the word.
  const std::string noSpaces(4000, 'x');
  const auto wide = ReaderPagination::paginate(noSpaces, 0, latinStyle, {}, smallPage);
  ASSERT_GT(wide.size(), 1u);
  expectContiguous(wide, noSpaces);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // Short: a page one character wide holds one character per page.
  const auto text = layouttest::englishChunk().substr(0, 600);
  // Lower than a line, empty, negative, not a number and endless: each page must still take some
  // text, or the cutting would never finish.
  for (const ReaderSize size :
       {ReaderSize{300, 3}, ReaderSize{0, 0}, ReaderSize{-5, -5}, ReaderSize{nan, nan}, ReaderSize{infinity, 300}}) {
    const auto pages = ReaderPagination::paginate(text, 0, latinStyle, {}, size);
    expectContiguous(pages, text);
  }
  // Bad numbers in the style do not stop the cutting either.
  ReaderTextStyle odd{{"DejaVu Sans", nan}, {0, 0, 0, 1}, infinity, -40, false};
  expectContiguous(ReaderPagination::paginate(text, 0, odd, {}, smallPage), text);
}

TEST(Pagination, FittingLengthMeasuresFromAnyOffset) {
  const auto text = layouttest::englishChunk();
  const auto look = ReaderPagination::chunkLook(text, latinStyle, {}, smallPage);
  const auto ranges = ReaderPagination::pageRanges(look, smallPage);
  ASSERT_GT(ranges.size(), 1u);
  // Measuring from a page's start must give the length that cutting the whole chunk gave, so a
  // single page can be measured without cutting those before it. At the end of the text nothing is
  // left, so the answer is 0.
  EXPECT_EQ(ReaderPagination::fittingLength(look, 0, smallPage), ranges[0].length);
  EXPECT_EQ(ReaderPagination::fittingLength(look, ranges[1].location, smallPage), ranges[1].length);
  EXPECT_EQ(ReaderPagination::fittingLength(look, units(text), smallPage), 0);
  // A taller page holds more.
  EXPECT_GT(ReaderPagination::fittingLength(look, 0, ReaderSize{300, 480}), ranges[0].length);
}

} // namespace
