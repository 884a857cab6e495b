// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "reader/formats/ChineseTextDetection.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderPrefaceTitle.h"
#include "reader/text/Unicode.h"

#include "foundation/Utf16.h"
#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sys/stat.h>
#include <utime.h>

namespace {

using namespace reader;
using Heading = ReaderChapterDetector::Heading;

// Checks how reader text is cut into chunks of at most 4,000 user-perceived characters, how
// headings become chapters that point at chunk indexes, and how whole documents, source keys and
// language guesses come out. The splitting tests come first, since the assembly tests count on the
// same chunk sizes: a chapter's index is the number of chunks before it. The last tests cover the
// sample taken from a document's chunks and the decision whether it is Chinese. The two helpers
// turn chunks into character counts and place a single line feed.
std::vector<std::size_t> chunkLengths(const std::vector<std::string>& chunks) {
  std::vector<std::size_t> lengths;
  for (const auto& c : chunks) lengths.push_back(text::graphemeCount(c));
  return lengths;
}

// The position counts from 1, so it equals the length of a chunk that ends with the line feed. It
// must lie between 1 and the length: 0 would index before the start.
std::string withLineFeedAt(std::size_t length, std::size_t position) {
  std::string s(length, 'x');
  s[position - 1] = '\n';
  return s;
}

TEST(DocumentChunking, CutsAtTheLastLineFeedWithinFourThousandCharacters) {
  struct Case {
    std::string text;
    std::vector<std::size_t> lengths;
  };
  // A text that fits in one chunk is not cut at its line feed (4,000 characters, line feed at 10).
  // With 5,000 characters and a line feed at 3,000 the cut falls right after it, giving 3,000 and
  // 2,000. A line feed that is the very first character is passed over, giving 4,000 and 1,000.
  const Case cases[] = {
      {"", {}},
      {std::string(10000, 'a'), {4000, 4000, 2000}},
      {withLineFeedAt(4000, 10), {4000}},
      {withLineFeedAt(5000, 3000), {3000, 2000}},
      {withLineFeedAt(5000, 1), {4000, 1000}},
      {withLineFeedAt(4001, 4000), {4000, 1}},
  };
  for (const auto& c : cases) {
    const auto chunks = ReaderDocument::splitIntoChunks(c.text);
    EXPECT_EQ(chunkLengths(chunks), c.lengths);
    // Joining the chunks must give back the input exactly, so the line feed at a cut stays in the
    // chunk before it and is not dropped.
    EXPECT_EQ(std::accumulate(chunks.begin(), chunks.end(), std::string()), c.text);
  }
}

TEST(DocumentChunking, CountsUserPerceivedCharacters) {
  // "é" written as e + combining acute is one character of two code points;
  // a family emoji is one character of seven.
  std::string text;
  // 4,001 accented letters are 8,002 code points. Counting code points would make three chunks;
  // counting characters makes two, and the second holds one letter with its accent still attached.
  for (int i = 0; i < 4001; ++i) text += "e\u0301";
  auto chunks = ReaderDocument::splitIntoChunks(text);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1], "e\u0301");
  std::string emoji;
  for (int i = 0; i < 4001; ++i) emoji += "👨‍👩‍👧";
  chunks = ReaderDocument::splitIntoChunks(emoji);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1], "👨‍👩‍👧");
  // Each of these characters takes three bytes in UTF-8, so the 4,000 and 500 expected below show
  // that the limit does not count bytes.
  std::string chinese;
  for (int i = 0; i < 4500; ++i) chinese += "字";
  EXPECT_EQ(chunkLengths(ReaderDocument::splitIntoChunks(chinese)), (std::vector<std::size_t>{4000, 500}));
}

TEST(DocumentAssembly, WithoutHeadingsOneChapterNamedAfterTheBook) {
  const auto [chunks, chapters] = ReaderDocument::makeChunksAndChapters(std::string(9000, 'a'), "My Book", std::nullopt, false);
  // 9,000 characters without a line feed split into 4,000, 4,000 and 1,000. With no headings
  // given, the book title names the one chapter.
  EXPECT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chapters, (std::vector<ReaderNavigationChapter>{{"My Book", 0}}));
}

TEST(DocumentAssembly, SectionsBecomeChaptersAtTheirChunkCounts) {
  // Three sections of 5,000, 100 and 9,000 characters.
  const std::string text = std::string(5000, 'a') + std::string(100, 'b') + std::string(9000, 'c');
  // Each heading starts a new chunk, even when the one before is far from full. The first section
  // fills chunks 0 and 1 (4,000 and 1,000), the second is chunk 2 with 100 characters, and the
  // third starts at chunk 3, hence the chapter indexes 0, 2 and 3.
  const std::vector<Heading> headings{{"One", 0}, {"Two", 5000}, {"Three", 5100}};
  const auto [chunks, chapters] = ReaderDocument::makeChunksAndChapters(text, "Book", headings, false);
  EXPECT_EQ(chunkLengths(chunks), (std::vector<std::size_t>{4000, 1000, 100, 4000, 4000, 1000}));
  EXPECT_EQ(chapters, (std::vector<ReaderNavigationChapter>{{"One", 0}, {"Two", 2}, {"Three", 3}}));
}

// The first heading's section runs from 0 to 0 and holds no text, so it makes neither a chunk nor
// a chapter.
TEST(DocumentAssembly, SameStartKeepsOnlyTheSecondHeading) {
  const auto [chunks, chapters] =
      ReaderDocument::makeChunksAndChapters("abc", "Book", std::vector<Heading>{{"First", 0}, {"Second", 0}}, false);
  EXPECT_EQ(chunks, std::vector<std::string>{"abc"});
  EXPECT_EQ(chapters, (std::vector<ReaderNavigationChapter>{{"Second", 0}}));
}

TEST(DocumentAssembly, OpeningTextBecomesAPrefaceChapter) {
  const std::string text = std::string(500, 'x') + "Body";
  // The heading is itself a preface title, so the 500 characters before it join its chapter, which
  // then starts at chunk 0 in one piece with the body. The bindings are not const because std::tie
  // assigns the second result to them below.
  auto [chunks, chapters] = ReaderDocument::makeChunksAndChapters(text, "Book", std::vector<Heading>{{"Prologue", 500}}, false);
  EXPECT_EQ(chapters, (std::vector<ReaderNavigationChapter>{{"Prologue", 0}}));
  EXPECT_EQ(chunks, std::vector<std::string>{text});

  std::tie(chunks, chapters) =
      ReaderDocument::makeChunksAndChapters(text, "Book", std::vector<Heading>{{"Chapter 1", 500}}, false);
  // An ordinary heading does not take in the text before it. That text gets its own chapter,
  // titled from its own language, and pushes the heading to chunk 1.
  EXPECT_EQ(chapters, (std::vector<ReaderNavigationChapter>{{localizedReaderPrefaceTitle(text), 0}, {"Chapter 1", 1}}));
  EXPECT_EQ(chunks, (std::vector<std::string>{std::string(500, 'x'), "Body"}));
}

TEST(DocumentAssembly, HeadingPositionsAreUtf16Offsets) {
  // "𝔸" takes two UTF-16 units; the heading after it starts at unit 4.
  const std::string text = "𝔸𝔸\n第二部分";
  // The two letters take units 0 to 3 and the line feed unit 4, so B starts at 5. Read as a count
  // of code points, 5 would fall inside the Chinese words and cut them apart.
  const auto [chunks, chapters] =
      ReaderDocument::makeChunksAndChapters(text, "Book", std::vector<Heading>{{"A", 0}, {"B", 5}}, false);
  EXPECT_EQ(chunks, (std::vector<std::string>{"𝔸𝔸\n", "第二部分"}));
  // Offsets past the end clamp to the end, so a late heading's section is empty.
  const auto [chunks2, chapters2] =
      ReaderDocument::makeChunksAndChapters(text, "Book", std::vector<Heading>{{"A", 0}, {"Late", 999}}, false);
  // A section without text leaves no chapter behind, so the late heading disappears and its
  // neighbour keeps the whole text.
  EXPECT_EQ(chapters2, (std::vector<ReaderNavigationChapter>{{"A", 0}}));
}

TEST(DocumentAssembly, MakeDocumentDetectsChapters) {
  std::string book;
  for (int i = 1; i <= 5; ++i) {
    book += fmt::format("Chapter {}\n", i);
    // Thirty lines of 63 characters plus the heading come to 1,900 characters, so a chapter fits
    // in one chunk. The book opens with a heading, so no preface is added to the five chapters.
    for (int k = 0; k < 30; ++k) book += "The rain fell on the quiet town and nobody came out to see it.\n";
  }
  const auto first = ReaderDocument::makeDocument(book, "Rain", std::nullopt);
  const auto second = ReaderDocument::makeDocument(book, "Rain", std::nullopt);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  // Each call makes a fresh id, while the same input gives the same chunks and chapters. An id
  // therefore marks one load, not one book.
  EXPECT_NE(first->id, second->id);
  EXPECT_EQ(first->chunks, second->chunks);
  EXPECT_EQ(first->chapters, second->chapters);
  ASSERT_EQ(first->chapters.size(), 5u);
  EXPECT_EQ(first->chapters[2].title, "Chapter 3");
  EXPECT_TRUE(first->isComplete);
  EXPECT_FALSE(first->supportsChineseConversion);
  // The image lists run parallel to the chunks, one per chunk, even when the book has no images.
  EXPECT_EQ(first->inlineImagesByChunk.size(), first->chunks.size());
  EXPECT_EQ(first->title, "Rain");
  EXPECT_EQ(ReaderDocument::makeDocument("", "Empty", std::nullopt).error(), ReaderDocumentError::noReadableText);
}

TEST(DocumentAssembly, ContentsListingDoesNotBecomeTheChapters) {
  const std::string paragraph = "他走在路上，看着远方的山，心中想着过去的事情。天色渐渐暗了下来，风也大了。\n";
  const char* numbers[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
  std::string book = "目录\n";
  // These lines look exactly like the real headings further down. If they were taken as chapters,
  // the first eleven would be almost empty.
  for (const char* n : numbers) book += fmt::format("第{}章 风起\n", n);
  for (const char* n : numbers) {
    book += fmt::format("第{}章 风起\n", n);
    // 120 paragraphs of 38 characters make 4,560, which is over the limit, so each chapter needs
    // more than one chunk and the distance between chapter indexes says something.
    for (int k = 0; k < 120; ++k) book += paragraph;
  }
  const auto document = ReaderDocument::makeDocument(book, "风", std::nullopt);
  ASSERT_TRUE(document.has_value());
  // Twelve chapters plus one for the opening text, which holds the contents listing.
  ASSERT_EQ(document->chapters.size(), 13u);
  EXPECT_EQ(document->chapters[0].title, "前言");
  EXPECT_EQ(document->chapters[1].title, "第一章 风起");
  // Every chapter holds its own text: the same number of chunks each.
  const auto& chapters = document->chapters;
  const auto perChapter = chapters[2].chunkIndex - chapters[1].chunkIndex;
  EXPECT_GT(perChapter, 1);
  for (std::size_t i = 2; i < chapters.size(); ++i) EXPECT_EQ(chapters[i].chunkIndex - chapters[i - 1].chunkIndex, perChapter);
  // The last chapter has no successor to measure against, so the total number of chunks serves as
  // its end.
  EXPECT_EQ(static_cast<std::int64_t>(document->chunks.size()) - chapters.back().chunkIndex, perChapter);
  EXPECT_TRUE(document->supportsChineseConversion);
}

TEST(DocumentAssembly, SourceKeyNamesPathSizeTimeAndEntry) {
  testsupport::TempFolder folder;
  const auto file = folder.write("book.txt", "twelve bytes");
  struct utimbuf times {};
  // A fixed modification time makes the key predictable. Without it the time part would change
  // with each run.
  times.actime = 1;
  times.modtime = 1700000000;
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
  // The extra dot in the path must vanish from the key, or one file reached by two spellings would
  // get two keys.
  const auto dotted = file.parent_path() / "." / file.filename();
  EXPECT_EQ(ReaderDocument::sourceKey(dotted, std::nullopt).value(), file.string() + "\n12\n1700000000.0\n");
  // The entry text is added unchanged after the time, in the form ArchiveTextEntry::cacheKey
  // produces. Without an entry the key ends at the line feed.
  EXPECT_EQ(ReaderDocument::sourceKey(file, "3\na.txt\n5\nno-checksum").value(),
            file.string() + "\n12\n1700000000.0\n3\na.txt\n5\nno-checksum");
  EXPECT_FALSE(ReaderDocument::sourceKey(folder.path() / "missing.txt", std::nullopt).has_value());
}

TEST(DocumentAssembly, HexStringOfADigest) {
  std::vector<std::uint8_t> digest(32);
  // Counting up from 0xE0 over 32 bytes ends exactly at 0xFF. The high bytes would show up sign
  // extension, and the result must be lower case with two digits a byte.
  std::iota(digest.begin(), digest.end(), 0xE0);
  const auto hex = ReaderDocument::hexString(digest);
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(hex.substr(0, 8), "e0e1e2e3");
  EXPECT_EQ(hex.substr(56), "fcfdfeff");
}

TEST(ChineseTextDetection, SamplesFirstMiddleAndLastChunk) {
  EXPECT_EQ(chineseDetectionSample({}), "");
  EXPECT_EQ(chineseDetectionSample({"a", "b", "c", "d", "e"}), "a\nc\ne");
  // With two chunks the middle one is also the last, and with one chunk all three are the same. No
  // chunk is sampled twice.
  EXPECT_EQ(chineseDetectionSample({"a", "b"}), "a\nb");
  EXPECT_EQ(chineseDetectionSample({"only"}), "only");
  const auto sample = chineseDetectionSample({std::string(5000, 'x')});
  EXPECT_EQ(sample.size(), 4000u);
}

TEST(ChineseTextDetection, JudgesTheWholeSample) {
  EXPECT_FALSE(isChineseReaderText({}));
  const std::string simplified = "他走在路上，看着远方的山，心中想着过去的事情。天色渐渐暗了下来，风也大了。这是一个关于时间和记忆的故事。";
  const std::string traditional = "他走在路上，看著遠方的山，心中想著過去的事情。天色漸漸暗了下來，風也大了。這是一個關於時間和記憶的故事。";
  // Kana between the kanji mark this text as Japanese, although many of its characters also occur
  // in Chinese.
  const std::string japanese = "彼は道を歩きながら、遠くの山を見て、過去のことを考えていました。空はだんだん暗くなり、風も強くなりました。";
  EXPECT_TRUE(isChineseReaderText({simplified, simplified}));
  EXPECT_TRUE(isChineseReaderText({traditional}));
  EXPECT_FALSE(isChineseReaderText({japanese}));
  EXPECT_FALSE(isChineseReaderText({"The rain in Spain stays mainly in the plain, and nobody minds it at all."}));
}

// Only text known to be Chinese is converted: Japanese kanji and Korean hanja the recogniser takes for
// Chinese stay as written.
TEST(ChineseTextDetection, JapaneseAndKoreanAreNeverChinese) {
  const auto repeated = [](const std::string& line) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += line + "\n";
    return text;
  };
  const std::string traditional = "這是一本關於讀書的書，後來發生了很多事情。他說我們明天再見。";
  struct Case {
    std::string text;
    // The language tag the book declares, if it has one. Tags for Chinese, Japanese and Korean
    // settle the answer, while "en" and "und" leave it to the text.
    std::optional<std::string> declared;
    bool chinese;
  };
  const std::vector<Case> cases = {
      {repeated("日本語。日本語。日本語。"), std::nullopt, false},
      {repeated("日本語教室。初級、中級、上級。"), std::nullopt, false},
      {repeated("経済産業省発表資料。総務省統計局。"), std::nullopt, false},
      {repeated("大韓民國 憲法 第一條 大韓民國은 民主共和國이다"), std::nullopt, false},
      {repeated("春眠不覺曉，處處聞啼鳥。夜來風雨聲，花落知多少。"), std::nullopt, true},
      {repeated(traditional), std::nullopt, true},
      // The book's own language decides where it names Chinese, Japanese or Korean.
      {repeated(traditional), "ja", false},
      {repeated(traditional), "ko-KR", false},
      {repeated(traditional), "en", true},
      {repeated("日本語。日本語。日本語。"), "zh-TW", true},
      {repeated("日本語。日本語。日本語。"), "und", false},
  };
  for (const auto& [text, declared, chinese] : cases)
    EXPECT_EQ(isChineseReaderText({text}, declared), chinese) << text.substr(0, 60) << " " << declared.value_or("");
}

} // namespace
