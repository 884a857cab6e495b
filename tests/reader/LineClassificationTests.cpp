// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/chapters/ReaderGutenbergTrimmer.h"

#include "foundation/Utf16.h"

#include <gtest/gtest.h>

namespace {

using reader::ReaderChapterDetector;
using reader::ReaderGutenbergTrimmer;
using Candidate = ReaderChapterDetector::Candidate;

// Both position arguments are 0, so these tests depend on the text of the line and not on where it
// stands in a book.
std::optional<Candidate> classify(std::string_view line) { return ReaderChapterDetector::candidate(line, 0, 0); }

TEST(HeadingLineClassification, SpecialTitles) {
  const auto prologue = classify("   Prologue  ");
  ASSERT_TRUE(prologue);
  // The spaces around the word are not part of the title.
  EXPECT_EQ(prologue->title, "Prologue");
  // The special titles fall into two series: Prologue and 序章 give "start-only", Epilogue and 后记
  // give "special".
  EXPECT_EQ(prologue->series, "start-only");
  EXPECT_TRUE(prologue->isSpecial);
  EXPECT_FALSE(prologue->number);
  EXPECT_EQ(classify("EPILOGUE")->series, "special");
  EXPECT_EQ(classify("Epilogue The Return")->series, "special");
  // A line that starts with such a word is not enough: lower-case running text, a colon after the
  // word and a closing full stop are each refused below.
  EXPECT_FALSE(classify("prologue of the story begins here"));
  EXPECT_FALSE(classify("Prologue: the start"));
  EXPECT_FALSE(classify("Epilogue and then they went home."));
  const auto xu = classify("序章 风起");
  ASSERT_TRUE(xu);
  EXPECT_EQ(xu->series, "start-only");
  // The ideographic space U+3000 separates the word from its suffix just as a plain space does.
  EXPECT_EQ(classify("后记\u3000二")->series, "special");
  const auto markdown = classify("## Preface");
  ASSERT_TRUE(markdown);
  // One "#" of the two is taken off, so the title keeps the other one, and the line still counts
  // as Markdown.
  EXPECT_EQ(markdown->title, "# Preface");
  EXPECT_TRUE(markdown->isMarkdown);
}

TEST(HeadingLineClassification, NumberedAndNamedUnitLines) {
  const auto markdown = classify("## 第一章 风起");
  ASSERT_TRUE(markdown);
  EXPECT_EQ(markdown->title, "# 第一章 风起");
  EXPECT_TRUE(markdown->isMarkdown);
  EXPECT_EQ(markdown->number, 1);
  EXPECT_EQ(markdown->series, "章");
  EXPECT_EQ(markdown->unit, "章");

  // Text that follows 章 with no space reads as a sentence. The same words behind a "#" are
  // accepted on the next line, because the Markdown mark already says it is a heading.
  EXPECT_FALSE(classify("第三章的故事"));
  EXPECT_EQ(classify("# 第三章的故事")->number, 3);

  const auto named = classify("正文卷 12 归来");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->number, 12);
  // The name before the unit becomes part of the series, so "正文卷" is told apart from a plain 卷,
  // while the number still comes from the digits after it.
  EXPECT_EQ(named->series, "卷:正文");
  EXPECT_TRUE(named->isContainer);

  const auto part = classify("第二部");
  ASSERT_TRUE(part);
  EXPECT_EQ(part->series, "部");
  EXPECT_TRUE(part->isContainer);
  // Nothing but the length speaks against this line, as it has no punctuation; the short 第二部 above
  // is accepted.
  EXPECT_FALSE(classify("第二部这是一个很长的句子没有标点符号啊"));  // 19 characters with 部
  EXPECT_EQ(classify("12回 归来")->series, "回");
  // The comma right after the unit and the full stop at the end make this a sentence about a
  // chapter, not its heading.
  EXPECT_FALSE(classify("第十二章，他走了。"));
}

TEST(HeadingLineClassification, SupplementalLinesAndSentences) {
  const auto chapter = classify("Chapter 7");
  ASSERT_TRUE(chapter);
  EXPECT_EQ(chapter->series, "international:chapter");
  EXPECT_FALSE(chapter->isContainer);
  // Numbered lines are the easiest to confuse with list items: "3. The garden" is a title, but the
  // same number before a finished sentence is refused, with or without more text after it.
  EXPECT_FALSE(classify("3. 他走了。然后"));
  EXPECT_EQ(classify("3. The garden")->series, "number");
  EXPECT_FALSE(classify("3. 他走了。"));
  EXPECT_TRUE(classify("12")->isBareNumber);
  // The long tail with its semicolon turns a volume line into prose; "Volume 3" alone is a
  // container.
  EXPECT_FALSE(classify("Volume 3 in which the hero finally goes home; then more"));
  EXPECT_TRUE(classify("Volume 3")->isContainer);
  EXPECT_FALSE(classify("The quick brown fox."));
  EXPECT_FALSE(classify(""));
  // A line of blanks, the ideographic space included, is treated like an empty one.
  EXPECT_FALSE(classify(" \u3000 "));
}

TEST(HeadingLineClassification, LinesOverEightyCharactersAreNeverCandidates) {
  // The text is plain ASCII, so size() equals the number of characters: 10 from the prefix and 70
  // times "x". One more makes 81 and is refused.
  std::string eighty = "Chapter 9 ";
  while (eighty.size() < 80) eighty += "x";
  EXPECT_TRUE(classify(eighty));
  EXPECT_FALSE(classify(eighty + "x"));
  // Counted in characters, not bytes: 80 Chinese characters are allowed.
  std::string chinese = "第九章";
  // Three characters of 第九章 and 77 more make 80, which take 240 bytes in UTF-8.
  for (int i = 0; i < 77; ++i) chinese += "风";
  EXPECT_TRUE(classify(chinese));
  EXPECT_FALSE(classify(chinese + "风"));
}

TEST(HeadingLineClassification, TextPredicates) {
  EXPECT_TRUE(ReaderChapterDetector::looksLikeSentence("It ended."));
  // A comma alone does not decide it: this title of 20 characters keeps its comma, while the next
  // one, at 34 characters, is taken for a sentence.
  EXPECT_FALSE(ReaderChapterDetector::looksLikeSentence("A short, plain title"));
  EXPECT_TRUE(ReaderChapterDetector::looksLikeSentence("A much longer title, which goes on"));
  EXPECT_FALSE(ReaderChapterDetector::looksLikeSentence("sixteen chars, x", std::nullopt));
  // Both texts have 19 characters and no punctuation, so the unit passed in makes the difference:
  // that is too long for a 部 line but still fine for a 章 line.
  EXPECT_TRUE(ReaderChapterDetector::looksLikeSentence("第二部一二三四五六七八九十一二三四五六", std::string("部")));
  EXPECT_FALSE(ReaderChapterDetector::looksLikeSentence("第二章一二三四五六七八九十一二三四五六", std::string("章")));
  // The full-width semicolon parts clauses; the enumeration comma 、 joins items of a list and does
  // not.
  EXPECT_TRUE(ReaderChapterDetector::hasClauseSeparator("a；b"));
  EXPECT_FALSE(ReaderChapterDetector::hasClauseSeparator("a、b"));
  // Looks for further text after the first sentence behind the number. "He left." ends the line
  // and gives false, "He left. Then" goes on and gives true. The check applies to the series
  // "number" and "roman" here, and leaves 章 alone.
  EXPECT_FALSE(ReaderChapterDetector::hasSentenceAfterListNumber("3. He left.", "number"));
  EXPECT_TRUE(ReaderChapterDetector::hasSentenceAfterListNumber("3. He left. Then", "number"));
  EXPECT_TRUE(ReaderChapterDetector::hasSentenceAfterListNumber(".. 3. He left. Then", "roman"));
  EXPECT_FALSE(ReaderChapterDetector::hasSentenceAfterListNumber("3. He left. Then", "章"));
  EXPECT_FALSE(ReaderChapterDetector::hasSentenceAfterListNumber("3.", "number"));
}

TEST(HeadingLineClassification, CandidatesCarryByteAndUtf16Positions) {
  // The first character takes 4 bytes in UTF-8 but 2 units in UTF-16, so the two kinds of offset
  // differ from the start: the first heading is at byte 19 and unit 17, the second at byte 37 and
  // unit 25. The line separator U+2028 ends a line too.
  const std::string text = "𝔸 opening line\r\n第一章 风起\n\nChapter 2\u2028正文。";
  const auto list = ReaderChapterDetector::candidates(text);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].title, "第一章 风起");
  EXPECT_EQ(static_cast<std::size_t>(list[0].start), text.find("第一章"));
  EXPECT_EQ(static_cast<std::size_t>(list[0].utf16Offset), foundation::byteToUtf16Offset(text, text.find("第一章")));
  EXPECT_EQ(list[1].title, "Chapter 2");
  EXPECT_EQ(static_cast<std::size_t>(list[1].utf16Offset), foundation::byteToUtf16Offset(text, text.find("Chapter 2")));
}

std::size_t units(std::string_view s) { return foundation::utf16Length(s); }

TEST(GutenbergBodyRange, MarkersBoundTheBody) {
  const std::string header = "Title\n*** START OF THE PROJECT GUTENBERG EBOOK TEST ***\n";
  const std::string body = "Chapter 1\nText.\n";
  const std::string text = header + body + "*** END OF THE PROJECT GUTENBERG EBOOK TEST ***\nLicence\n";
  // The range is a start and a length in UTF-16 units. It begins after the line break of the START
  // line and stops right before the END line.
  EXPECT_EQ(ReaderGutenbergTrimmer::bodyRange(text),
            (ReaderGutenbergTrimmer::Range{static_cast<std::int64_t>(units(header)), static_cast<std::int64_t>(units(body))}));
  const std::string lower = "*** start of the project gutenberg ebook x ***\r\nBody";
  // The marker is found in lower case as well. Its line has 46 characters and a two-character line
  // break, hence 48, and "Body" gives the 4.
  EXPECT_EQ(ReaderGutenbergTrimmer::bodyRange(lower), (ReaderGutenbergTrimmer::Range{48, 4}));
  // The START line is the last one and has no line break: the body starts at the end of the text,
  // 6 + 42 = 48, and is empty.
  EXPECT_EQ(ReaderGutenbergTrimmer::bodyRange("Intro\n*** START OF THE PROJECT GUTENBERG EBOOK X"),
            (ReaderGutenbergTrimmer::Range{48, 0}));
  EXPECT_EQ(ReaderGutenbergTrimmer::bodyRange(""), (ReaderGutenbergTrimmer::Range{0, 0}));
  // Candidates are searched inside the body, so a heading before the START line is not found.
  EXPECT_TRUE(ReaderChapterDetector::candidates("Chapter 1\n*** START OF THE PROJECT GUTENBERG EBOOK X").empty());
}

TEST(GutenbergBodyRange, TrailingBackMatterIsCut) {
  const std::string filler(800, 'x');
  // At 80 %: the body ends before the heading line.
  std::string text = filler + "\n" + std::string(10, 'y') + "\nTABLE OF CONTENTS:\nChapter 1 ..... 3\n" + std::string(150, 'z');
  const auto at = static_cast<std::int64_t>(text.find("TABLE OF CONTENTS"));
  // Checks the test's own text: the heading is at 812 of 999 characters, past three quarters. The
  // text is ASCII, so this byte position can be compared with a length in UTF-16 units.
  ASSERT_GT(at * 4, static_cast<std::int64_t>(text.size()) * 3);
  EXPECT_EQ(ReaderGutenbergTrimmer::bodyRange(text).length, at);
  // At 60 %: ignored.
  text = std::string(600, 'x') + "\nTABLE OF CONTENTS:\n" + std::string(380, 'z');
  EXPECT_EQ(ReaderGutenbergTrimmer::bodyRange(text).length, static_cast<std::int64_t>(text.size()));
  // The last "contents" is inside a sentence; the real heading earlier is not considered.
  text = std::string(800, 'x') + "\nCONTENTS\nOne\n" + "He looked at the contents of the box.\n" + std::string(100, 'z');
  EXPECT_EQ(ReaderGutenbergTrimmer::bodyRange(text).length, static_cast<std::int64_t>(text.size()));
  // Japanese back matter.
  text = std::string(900, 'x') + "\n訳者後記\n" + std::string(50, 'z');
  // The cut is at the start of the heading line, so the line break after the 900 letters stays in
  // the body.
  EXPECT_EQ(ReaderGutenbergTrimmer::bodyRange(text).length, 901);
}

} // namespace
