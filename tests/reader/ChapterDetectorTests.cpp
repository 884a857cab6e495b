// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "reader/chapters/ReaderChapterDetector.h"

#include "ReaderTestBooks.h"

#include <gtest/gtest.h>

namespace {

using reader::ReaderChapterDetector;
using Heading = ReaderChapterDetector::Heading;
using readertest::BookBuilder;
using readertest::chineseNumber;

std::vector<std::string> titles(const std::vector<Heading>& list) {
  std::vector<std::string> out;
  for (const auto& h : list) out.push_back(h.title);
  return out;
}

// Gives the heading without a title, such as 第四章 for 4.
std::string chapterLine(int n) { return "第" + chineseNumber(n) + "章"; }

TEST(StrictScan, AcceptsHeadingsSpreadOverTheText) {
  BookBuilder spread;
  // Heading n starts at (n - 1) * 10000, which is why the fourth is expected at 30000 below.
  for (int n = 1; n <= 10; ++n) spread.padTo((n - 1) * 10000).line(chapterLine(n) + " 风起");
  spread.padTo(100000);
  const auto found = ReaderChapterDetector::headings(spread.text());
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), 10u);
  EXPECT_EQ((*found)[3], (Heading{"第四章 风起", 30000}));

  BookBuilder packed;
  // The same ten numbers now end at offset 1800 of 100000. A correct sequence is not enough for
  // headings(): crowded into the opening, it gives no value.
  for (int n = 1; n <= 10; ++n) packed.padTo((n - 1) * 200).line(chapterLine(n));
  packed.padTo(100000);
  EXPECT_FALSE(ReaderChapterDetector::headings(packed.text()).has_value());
}

TEST(StrictScan, SmallTextsNeedSpanAndALateLastHeading) {
  // Only the place of the third heading varies in this text of 600 units. At 300 it stands halfway
  // and the scan is accepted; at 200 it stands a third of the way in and the scan is refused.
  auto book = [](std::int64_t third) {
    BookBuilder b;
    b.line("第一章").padTo(100).line("第二章").padTo(third).line("第三章").padTo(600);
    return b.text();
  };
  EXPECT_TRUE(ReaderChapterDetector::headings(book(300)).has_value());
  EXPECT_FALSE(ReaderChapterDetector::headings(book(200)).has_value());
}

TEST(StrictScan, SequenceRules) {
  // Each pair holds the input lines and the titles that must remain. A jump from 2 to 15 is
  // dropped, and a text may open at chapter 50 but not at 51. A repeated number is dropped, and so
  // is 第一章 after 第二卷, because a new volume does not restart the count here. Words joined directly
  // to the number, as in 第二章的故事, make the line prose. Outer spaces, the ideographic one included,
  // are trimmed.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"第一章", "第二章", "第十五章"}, {"第一章", "第二章"}},
      {{"第五十一章", "第五十二章"}, {}},
      {{"第五十章", "第五十一章"}, {"第五十章", "第五十一章"}},
      {{"第一章", "第一章"}, {"第一章"}},
      {{"第一卷", "第一章", "第二章", "第二卷", "第一章"}, {"第一卷", "第一章", "第二章", "第二卷"}},
      {{"第一章 风起", "第一章：风起", "第二章的故事", "第二章", "第 章", "第三回-归来"},
       {"第一章 风起", "第二章", "第三回-归来"}},
      {{"  第一章  ", "\u3000第二章"}, {"第一章", "第二章"}},
      {{"卷一 风起", "第一章", "第二章", "卷二", "第三章", "卷起袖子"},
       {"卷一 风起", "第一章", "第二章", "卷二", "第三章"}},
  };
  for (const auto& [lines, expected] : cases) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    // strictScan is called directly because these lines have no padding between them, and
    // headings() would also judge how they are spread over the text.
    EXPECT_EQ(titles(ReaderChapterDetector::strictScan(text)), expected) << text;
  }
}

TEST(FullDetection, VolumesRestartChapterNumbers) {
  BookBuilder book;
  std::int64_t at = 0;
  for (int v = 1; v <= 2; ++v) {
    book.padTo(at).line("第" + chineseNumber(v) + "卷");
    at += 300;
    for (int n = 1; n <= 30; ++n) {
      book.padTo(at).line(chapterLine(n));
      at += 1500;
    }
  }
  book.padTo(at);
  // Two volumes of one volume line and 30 chapters give 62. The strict scan keeps 32, both volume
  // lines and the first 30 chapters, since the second volume falls back to chapter 1 and its
  // numbers no longer rise.
  EXPECT_EQ(ReaderChapterDetector::detectHeadings(book.text()).size(), 62u);
  EXPECT_EQ(ReaderChapterDetector::strictScan(book.text()).size(), 32u);
  const auto strict = ReaderChapterDetector::headings(book.text());
  // headings() accepts this list although the second volume's chapters are absent from it, so a
  // value here does not mean that the list is full.
  ASSERT_TRUE(strict.has_value());
  EXPECT_EQ(strict->size(), 32u);
}

TEST(VolumeLines, WrittenWithoutOrdinal) {
  // The number may be in Chinese numerals, ASCII digits or full-width digits, and must be followed
  // by the end of the line or a separator such as a space, colon or dash. So 卷一卷袖子 and 卷三十章 give
  // nothing. A closing 。 marks a sentence, a title of 120 letters is too long, and 第一卷 belongs to
  // the form with an ordinal.
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"卷一", 1},
      {"卷十二\u3000风起云涌", 12},
      {"卷3：归来", 3},
      {"  卷二十一 天下 ", 21},
      {"卷５—终局", 5},
      {"卷起袖子，他走了出去。", std::nullopt},
      {"卷一卷袖子", std::nullopt},
      {"卷帘门", std::nullopt},
      {"卷", std::nullopt},
      {"卷三十章", std::nullopt},
      {"卷一 他看着远方。", std::nullopt},
      {"卷一 " + std::string(40 * 3, 'x'), std::nullopt},
      {"第一卷", std::nullopt},
  };
  for (const auto& [line, number] : cases) EXPECT_EQ(ReaderChapterDetector::bareVolumeNumber(line), number) << line;
}

// 卷 lines head their volumes on both paths: chapters running on across
// volumes (the strict scan) and starting again in each (the full detection).
TEST(FullDetection, VolumesWithoutOrdinalAreVolumes) {
  for (const bool restart : {false, true}) {
    BookBuilder book;
    std::int64_t at = 0;
    int chapter = 0;
    for (int v = 1; v <= 3; ++v) {
      // The second volume has no title, to cover a bare 卷二. The sentence after each volume line
      // also begins with 卷 and must not add a heading.
      book.padTo(at).line("卷" + chineseNumber(v) + (v == 2 ? "" : "\u3000风起")).line("卷起袖子，他走了出去。");
      at += 300;
      if (restart) chapter = 0;
      for (int n = 1; n <= 8; ++n) {
        // The counter is raised before use. With the reset above, each volume opens at chapter 1;
        // without it, volume 2 opens at chapter 9.
        book.padTo(at).line(chapterLine(++chapter));
        at += 1500;
      }
    }
    book.padTo(at);
    // A missing strict result becomes an empty list, so it fails at the size check below instead
    // of being dereferenced.
    const auto found =
        titles(restart ? ReaderChapterDetector::detectHeadings(book.text())
                       : ReaderChapterDetector::completeStrictHeadings(book.text()).value_or(std::vector<Heading>{}));
    SCOPED_TRACE(restart ? "restarting" : "running on");
    // Three volumes of one volume line and eight chapters make 27 headings, with the volume lines
    // at indexes 0, 9 and 18.
    ASSERT_EQ(found.size(), 27u);
    EXPECT_EQ(found[0], "卷一\u3000风起");
    EXPECT_EQ(found[9], "卷二");
    EXPECT_EQ(found[10], restart ? "第一章" : "第九章");
    EXPECT_EQ(found[18], "卷三\u3000风起");
  }
}

TEST(FullDetection, StrayBareNumbersInsideAChapterAreDropped) {
  BookBuilder book;
  for (int n = 1; n <= 8; ++n) {
    book.padTo((n - 1) * 4000).line("Chapter " + std::to_string(n));
    // The stray lines form a proper 1, 2, 3 run, so their order alone cannot rule them out. They
    // stand close together inside chapter 4, while the real chapters are 4000 units apart.
    if (n == 4) book.line("Some text.").line("1").line("2").line("3");
  }
  book.padTo(34000);
  const auto found = ReaderChapterDetector::detectHeadings(book.text());
  ASSERT_EQ(found.size(), 8u);
  // rfind with position 0 tests only for the prefix, so a bare number that got through would show
  // up here.
  for (const auto& h : found) EXPECT_EQ(h.title.rfind("Chapter", 0), 0u) << h.title;
}

TEST(FullDetection, BareNumbersCarryABookWithoutOtherHeadings) {
  BookBuilder book;
  // Numbers alone are enough when they are spread out, here 3000 units apart, and no other kind of
  // heading competes with them.
  for (int n = 1; n <= 20; ++n) book.padTo((n - 1) * 3000).line(std::to_string(n)).line("A paragraph of text.");
  book.padTo(62000);
  EXPECT_EQ(ReaderChapterDetector::detectHeadings(book.text()).size(), 20u);
}

TEST(FullDetection, RepeatedSpecialTitles) {
  // With a gap of 100 the second Epilogue counts as a repeat, leaving three chapters and one
  // Epilogue. With 5000 both stay, which makes five.
  for (const auto& [gap, expected] : {std::pair<std::int64_t, std::size_t>{100, 4}, {5000, 5}}) {
    BookBuilder book;
    book.line("Chapter 1").padTo(3000).line("Chapter 2").padTo(6000).line("Chapter 3").padTo(9000);
    book.line("Epilogue").padTo(9000 + gap).line("Epilogue").padTo(20000);
    EXPECT_EQ(ReaderChapterDetector::detectHeadings(book.text()).size(), expected) << gap;
  }
}

TEST(FullDetection, PrefaceAfterChaptersOnlyAsMarkdown) {
  // A plain Preface between chapters 2 and 3 is out of place and dropped. The Markdown mark is
  // enough to keep it, and the mark stays in the title.
  for (const auto& [line, kept] : {std::pair<std::string, bool>{"Preface", false}, {"# Preface", true}}) {
    BookBuilder book;
    book.line("Chapter 1")
        .padTo(3000)
        .line("Chapter 2")
        .padTo(6000)
        .line(line)
        .padTo(9000)
        .line("Chapter 3")
        .padTo(12000);
    const auto found = titles(ReaderChapterDetector::detectHeadings(book.text()));
    EXPECT_EQ(std::find(found.begin(), found.end(), line) != found.end(), kept) << line;
  }
}

TEST(FullDetection, MarkdownChaptersWinOverPlainLookalikes) {
  BookBuilder book;
  for (int n = 1; n <= 5; ++n) {
    book.padTo((n - 1) * 5000).line("## " + chapterLine(n) + " 风起");
    // The lookalikes count 1 to 5 as well, 2000 units after each Markdown heading. If both kinds
    // were kept, the result would hold ten headings instead of five.
    book.padTo((n - 1) * 5000 + 2000).line(std::to_string(n) + "章 回忆");
  }
  book.padTo(26000);
  const auto found = ReaderChapterDetector::detectHeadings(book.text());
  ASSERT_EQ(found.size(), 5u);
  // The line was written with two # marks, yet the title carries one.
  EXPECT_EQ(found[0].title, "# 第一章 风起");
}

TEST(FullDetection, StrictScanReplacesPatternHeadingsAndKeepsExtras) {
  BookBuilder book;
  book.line("楔子");
  for (int n = 1; n <= 12; ++n) book.padTo(n * 4000).line(chapterLine(n) + " 风起");
  // The closing title has no number, so it cannot be part of the chapter run. Together with 楔子 at
  // the start it brings the twelve chapters to 14 headings.
  book.padTo(13 * 4000).line("尾声").padTo(60000);
  const auto found = titles(ReaderChapterDetector::detectHeadings(book.text()));
  ASSERT_EQ(found.size(), 14u);
  EXPECT_EQ(found.front(), "楔子");
  EXPECT_EQ(found.back(), "尾声");
}

TEST(FullDetection, SpecialTitlesWithASubtitleStayBesideTheStrictScan) {
  BookBuilder book;
  for (int n = 1; n <= 12; ++n) book.padTo((n - 1) * 4000).line(chapterLine(n) + "\u3000风起");
  // 终章 lands at 12 * 4000 = 48000. Both closing lines carry a subtitle, one after an ideographic
  // space and one after an ASCII space, and must be kept whole with their offsets.
  book.padTo(12 * 4000).line("终章\u3000归来").padTo(52000).line("后记 致读者").padTo(56000);
  const auto found = ReaderChapterDetector::detectHeadings(book.text());
  ASSERT_EQ(found.size(), 14u);
  EXPECT_EQ(found[12], (Heading{"终章\u3000归来", 48000}));
  EXPECT_EQ(found[13], (Heading{"后记 致读者", 52000}));
}

TEST(FullDetection, ContentsListingIsRemoved) {
  BookBuilder book;
  book.line("目录");
  for (int n = 1; n <= 30; ++n) book.line(chapterLine(n) + " 标题" + std::to_string(n));
  // Titles are the same in the listing and in the text, so only position tells them apart. The
  // first real chapter stands at 2000 + 5000 = 7000.
  for (int n = 1; n <= 30; ++n) book.padTo(2000 + n * 5000).line(chapterLine(n) + " 标题" + std::to_string(n));
  book.padTo(160000);
  const auto found = ReaderChapterDetector::detectHeadings(book.text());
  ASSERT_EQ(found.size(), 30u);
  // The count alone would also fit if the listing's copies had been kept. The offset shows that
  // the text's own headings remain.
  EXPECT_EQ(found.front().start, 7000);
}

TEST(FullDetection, ContentsListWinsWithTwoMore) {
  // The contents list offers 12 titles. Against 10 chapter lines it has two more and replaces
  // them; against 11 it has only one more and the chapter lines stay.
  for (const auto& [chapters, contentsWins] : {std::pair<int, bool>{10, true}, {11, false}}) {
    BookBuilder book;
    book.line("Contents");
    const std::vector<std::string> names{"THE GARDEN", "THE RIVER", "THE HILL", "THE SEA",    "THE TOWN",  "THE ROAD",
                                         "THE FIELD",  "THE WOOD",  "THE LAKE", "THE BRIDGE", "THE TOWER", "THE GATE"};
    for (const auto& n : names) book.line(n);
    book.line("").line("").line("");
    std::int64_t at = 2000;
    for (int c = 1; c <= chapters; ++c) {
      book.padTo(at).line("Chapter " + std::to_string(c));
      at += 3000;
    }
    // The listed titles return as lines of their own after the chapters, since a contents entry
    // has to be found again in the text to count.
    for (const auto& n : names) {
      book.padTo(at).line(n);
      at += 3000;
    }
    book.padTo(at + 3000);
    const auto found = ReaderChapterDetector::detectHeadings(book.text());
    EXPECT_EQ(found.size(), contentsWins ? 12u : static_cast<std::size_t>(chapters)) << chapters;
  }
}

TEST(FullDetection, ManyLanguages) {
  // The numbers come as Roman numerals, spelled-out ordinals and digits. The titles must come back
  // exactly as written, in their own script.
  const std::vector<std::vector<std::string>> books = {
      {"Chapter I", "Chapter II", "Chapter III", "Chapter IV"},
      {"Capítulo primero", "Capítulo segundo", "Capítulo tercero", "Capítulo cuarto"},
      {"Глава 1", "Глава 2", "Глава 3", "Глава 4"},
      {"제1장", "제2장", "제3장", "제4장"},
      {"บทที่ 1", "บทที่ 2", "บทที่ 3", "บทที่ 4"},
      {"الفصل الأول", "الفصل الثاني", "الفصل الثالث", "الفصل الرابع"},
      {"अध्याय 1", "अध्याय 2", "अध्याय 3", "अध्याय 4"},
      {"Kapitel 1", "Kapitel 2", "Kapitel 3", "Kapitel 4"},
  };
  for (const auto& lines : books) {
    BookBuilder book;
    for (std::size_t i = 0; i < lines.size(); ++i) book.padTo(static_cast<std::int64_t>(i) * 3000).line(lines[i]);
    book.padTo(14000);
    EXPECT_EQ(titles(ReaderChapterDetector::detectHeadings(book.text())), lines) << lines[0];
  }
}

TEST(FullDetection, GutenbergBoilerplateIsIgnored) {
  BookBuilder book;
  // Chapter 9 stands before the start marker and Chapter 5 after the end marker. Chapter 5 would
  // continue the run 1 to 4, so only the marker can exclude it.
  book.line("Chapter 9 of the licence").line("*** START OF THE PROJECT GUTENBERG EBOOK TEST ***");
  for (int n = 1; n <= 4; ++n) book.padTo(n * 3000).line("Chapter " + std::to_string(n));
  book.padTo(16000).line("*** END OF THE PROJECT GUTENBERG EBOOK TEST ***").line("Chapter 5");
  EXPECT_EQ(titles(ReaderChapterDetector::detectHeadings(book.text())),
            (std::vector<std::string>{"Chapter 1", "Chapter 2", "Chapter 3", "Chapter 4"}));
}

TEST(FullDetection, NothingToFind) {
  // The two functions report nothing in different ways: detectHeadings gives an empty list,
  // headings gives no value.
  for (const std::string& text :
       {std::string(), std::string("just one line"), std::string(5000, 'x'), std::string("\n\n\n")}) {
    EXPECT_TRUE(ReaderChapterDetector::detectHeadings(text).empty());
    EXPECT_FALSE(ReaderChapterDetector::headings(text).has_value());
  }
}

} // namespace
