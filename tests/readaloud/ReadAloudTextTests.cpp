/*
 * Checks how text is cut into pieces for reading aloud and how an offset inside a chunk is traced
 * back to its paragraph. The chunker tests measure pieces in grapheme clusters, while the
 * paragraph tests expect ranges as a start and a length in UTF-16 units, so numbers from one half
 * can't be compared with the other. The two halves also differ on blanks: the chunker trims
 * no-break spaces, the paragraph splitter keeps them. Small helpers build long inputs and reduce
 * pieces to their lengths, so limits can be checked without spelling out text.
 */
#include "readaloud/text/ReadAloudTextChunker.h"
#include "readaloud/text/ReaderSpeechParagraph.h"

#include "reader/text/Unicode.h"

#include <gtest/gtest.h>

using namespace readaloud;

namespace {

std::size_t characters(const std::string& text) { return reader::text::graphemeCount(text); }

std::vector<std::size_t> pieceLengths(const std::vector<std::string>& pieces) {
  std::vector<std::size_t> lengths;
  for (const auto& piece : pieces) lengths.push_back(characters(piece));
  return lengths;
}

// Takes a string rather than a char because a unit such as 字 is several bytes in UTF-8.
std::string repeated(std::string_view unit, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

} // namespace

TEST(ReadAloudTextChunker, LinesBecomeTrimmedParagraphsAndBlankTextGivesNothing) {
  struct Case {
    std::string text;
    std::vector<std::string> chunks;
  };
  // Blank means more than ASCII here: a line holding only the ideographic space U+3000 gives no
  // chunk.
  const std::vector<Case> cases = {
      {"", {}},
      {"\n \n\t\r\n\u3000", {}},
      {"A\r\nB\rC\n\n  D  ", {"A", "B", "C", "D"}},
      {"\u00a0first\u00a0\nsecond", {"first", "second"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAloudTextChunker::chunks(c.text, 1200), c.chunks) << c.text;
}

TEST(ReadAloudTextChunker, CutsAtTheEffectiveLimitWithoutSentenceMarks) {
  // A maximum below 80 is raised to 80.
  EXPECT_EQ(pieceLengths(ReadAloudTextChunker::chunks(repeated("x", 200), 10)), (std::vector<std::size_t>{80, 80, 40}));
  // The limit is inclusive: 80 characters stay whole, and the 81st starts a new piece.
  EXPECT_EQ(pieceLengths(ReadAloudTextChunker::chunks(repeated("x", 80), 10)), (std::vector<std::size_t>{80}));
  EXPECT_EQ(pieceLengths(ReadAloudTextChunker::chunks(repeated("x", 81), 10)), (std::vector<std::size_t>{80, 1}));
  EXPECT_EQ(pieceLengths(ReadAloudTextChunker::chunks(repeated("x", 120), 100)), (std::vector<std::size_t>{100, 20}));
}

TEST(ReadAloudTextChunker, CutsAfterTheLastSentenceMarkInsideTheWindow) {
  // Marks of several scripts; the cut keeps the mark with the piece before it.
  const std::string text = repeated("字", 30) + "。" + repeated("字", 30) + "！" + repeated("字", 40);
  // The text has 102 characters with marks at positions 31 and 62. Both fall inside the
  // 80-character window and the later one wins, leaving 62 and 40.
  const auto pieces = ReadAloudTextChunker::chunks(text, 80);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], repeated("字", 30) + "。" + repeated("字", 30) + "！");
  EXPECT_EQ(pieces[1], repeated("字", 40));

  // The only mark lies beyond the first window: a hard cut comes first.
  const auto late = ReadAloudTextChunker::pieces(repeated("a", 90) + "; " + repeated("b", 60), 80);
  // The rest is 10 + 2 + 60 = 72 characters, which fits the limit, so it stays whole although it
  // holds a mark.
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[0], repeated("a", 80));
  EXPECT_EQ(late[1], repeated("a", 10) + "; " + repeated("b", 60));

  // A mark at the window's first position gives a piece of one character.
  const auto first = ReadAloudTextChunker::pieces("?" + repeated("c", 100), 80);
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0], "?");
}

TEST(ReadAloudTextChunker, NeverSplitsACharacterMadeOfSeveralScalars) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const std::string flag = "\U0001F1EB\U0001F1F7";
  for (const std::string& cluster : {family, flag, std::string("e\u0301")}) {
    // The cluster is the 80th character. The family is five scalars and the other two are two
    // each, so counting scalars would cut inside them.
    const std::string text = repeated("a", 79) + cluster + repeated("b", 20);
    const auto pieces = ReadAloudTextChunker::chunks(text, 80);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], repeated("a", 79) + cluster);
    EXPECT_EQ(pieces[1], repeated("b", 20));
  }
}

TEST(ReaderSpeechParagraph, SplitsLinesWithUtf16RangesAndItsOwnBlankSet) {
  // Lines holding only blanks yield no paragraph, yet dropped lines and both units of a CRLF still
  // count in later offsets: in the next check b starts at 5.
  EXPECT_TRUE(ReaderSpeechParagraph::paragraphs(std::string_view("  \n\u3000\n")).empty());
  EXPECT_EQ(ReaderSpeechParagraph::paragraphs(std::string_view("a\r\n\r\nb")),
            (std::vector<ReaderSpeechParagraph>{{"a", {0, 1}}, {"b", {5, 1}}}));
  // A surrogate pair counts two units; a no-break space is text, not blank.
  EXPECT_EQ(ReaderSpeechParagraph::paragraphs(std::string_view("\U0001F600 x\n\u00a0b\u00a0 ")),
            (std::vector<ReaderSpeechParagraph>{{"\U0001F600 x", {0, 4}}, {"\u00a0b\u00a0", {5, 3}}}));
}

TEST(ReaderSpeechParagraph, LocatesTheParagraphOfAnOffset) {
  const std::string chunk = "one\n\ntwo\nthree";
  struct Case {
    int offset;
    std::optional<ReaderSpeechRange> range;
  };
  // A paragraph's end is exclusive: offset 3, the break after "one", already belongs to "two" at
  // 5. Offsets outside the chunk clamp to the first or last paragraph.
  const std::vector<Case> cases = {
      {-5, ReaderSpeechRange{0, 3}}, {2, ReaderSpeechRange{0, 3}}, {3, ReaderSpeechRange{5, 3}},
      {4, ReaderSpeechRange{5, 3}},  {9, ReaderSpeechRange{9, 5}}, {400, ReaderSpeechRange{9, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReaderSpeechParagraph::rangeContaining(c.offset, chunk), c.range) << c.offset;
  EXPECT_EQ(ReaderSpeechParagraph::rangeContaining(0, ""), std::nullopt);
  EXPECT_EQ(ReaderSpeechParagraph::indexContaining(4, ReaderSpeechParagraph::paragraphs(std::string_view(chunk))), 1u);
}

TEST(ReaderSpeechParagraph, UtterancesSkipHeadingMarksAndStayInOneParagraph) {
  struct Case {
    std::string chunk;
    int offset;
    std::optional<ReaderSpeechParagraph::Segment> segment;
  };
  // One to six marks followed by a space are skipped, and an offset inside the marks moves on to
  // the title. Seven marks, or none followed by a space, are spoken as text. An offset within a
  // paragraph keeps only its remainder: 14 lies three units into "second part", which starts at
  // 11. At the end of the chunk there is nothing left to say, whereas rangeContaining would clamp
  // to the last paragraph.
  const std::vector<Case> cases = {
      {"## Title", 0, ReaderSpeechParagraph::Segment{"Title", {3, 5}}},
      {"###### Six", 0, ReaderSpeechParagraph::Segment{"Six", {7, 3}}},
      {"####### Seven", 0, ReaderSpeechParagraph::Segment{"####### Seven", {0, 13}}},
      {"#word", 0, ReaderSpeechParagraph::Segment{"#word", {0, 5}}},
      {"\uFF03\u3000全角", 0, ReaderSpeechParagraph::Segment{"全角", {2, 2}}},
      {"## Title", 1, ReaderSpeechParagraph::Segment{"Title", {3, 5}}},
      {"first part\nsecond part", 14, ReaderSpeechParagraph::Segment{"ond part", {14, 8}}},
      {"first\n\nsecond", 5, ReaderSpeechParagraph::Segment{"second", {7, 6}}},
      {"first\nsecond", 12, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReaderSpeechParagraph::utteranceSegment(c.chunk, c.offset), c.segment) << c.chunk;
  // The highlight still covers the marks.
  EXPECT_EQ(ReaderSpeechParagraph::rangeContaining(4, "## Title"), (ReaderSpeechRange{0, 8}));
}
