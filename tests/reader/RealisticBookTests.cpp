// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
// Chapter lists of novel-sized books in shapes real text files have: the full
// detection and the chapters the reader shows must both open at the true
// headings, every chapter holding only its own text.
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderPrefaceTitle.h"

#include "RealisticBooks.h"

#include "foundation/Utf16.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using reader::ReaderChapterDetector;
using reader::ReaderDocument;
using readertest::RealisticBook;

struct Case {
  std::string name;
  std::function<RealisticBook()> make;
  std::size_t chapters;
  std::string firstTitle;
  std::string lastTitle;
};

std::vector<Case> cases() {
  return {
      {"Japanese novel closing with 終章 and a subtitle", readertest::japaneseNovelWithFinalChapter, 42,
       "第一章\u3000雨の日", "あとがき"},
      {"Chinese novel numbered per volume", [] { return readertest::chineseNovelNumberedPerVolume(); }, 155,
       "第一卷\u3000风起青萍", "第三十章\u3000离别孤灯"},
      {"Chinese novel whose contents listing stops at chapter 30",
       [] { return readertest::chineseNovelWithPartialListing(); }, 100, "第一章 夜雨青萍", "第一百章 风起远方"},
  };
}

std::vector<std::int64_t> starts(const std::vector<ReaderChapterDetector::Heading>& headings) {
  std::vector<std::int64_t> out;
  for (const auto& h : headings) out.push_back(h.start);
  return out;
}

// Helpers, so that a failed assertion ends one book, not the table.
void expectFullDetectionFindsTheTrueHeadings(const Case& c) {
  const auto book = c.make();
  ASSERT_GE(book.text.size(), 1'000'000u);
  ASSERT_LE(book.text.size(), 5'000'000u);
  ASSERT_EQ(book.headings.size(), c.chapters);
  ASSERT_EQ(book.headings.front().title, c.firstTitle);
  ASSERT_EQ(book.headings.back().title, c.lastTitle);

  const auto found = ReaderChapterDetector::detectHeadings(book.text);
  ASSERT_EQ(found.size(), c.chapters);
  EXPECT_EQ(found.front().title, c.firstTitle);
  EXPECT_EQ(found.back().title, c.lastTitle);
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].title, book.headings[i].title) << i;
    EXPECT_EQ(found[i].start, book.headings[i].start) << found[i].title;
  }
}

void expectTheReaderShowsEveryChapterAtItsHeading(const Case& c) {
  const auto book = c.make();
  const auto document = ReaderDocument::makeDocument(book.text, "Book", std::nullopt);
  ASSERT_TRUE(document.has_value());
  // The front matter before the first heading becomes the preface chapter.
  const auto& chapters = document->chapters;
  ASSERT_EQ(chapters.size(), c.chapters + 1);
  EXPECT_EQ(chapters.front().title, reader::localizedReaderPrefaceTitle(book.text));
  EXPECT_EQ(chapters[1].title, c.firstTitle);
  EXPECT_EQ(chapters.back().title, c.lastTitle);

  std::vector<std::int64_t> chunkStarts{0};
  for (const auto& chunk : document->chunks)
    chunkStarts.push_back(chunkStarts.back() + static_cast<std::int64_t>(foundation::utf16Length(chunk)));
  std::vector<std::int64_t> chapterStarts;
  for (std::size_t i = 1; i < chapters.size(); ++i)
    chapterStarts.push_back(chunkStarts[static_cast<std::size_t>(chapters[i].chunkIndex)]);
  std::vector<std::int64_t> expected;
  for (const auto& h : book.headings) expected.push_back(h.decodedStart);
  EXPECT_EQ(chapterStarts, expected);
}

TEST(RealisticBooks, FullDetectionFindsTheTrueHeadings) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    expectFullDetectionFindsTheTrueHeadings(c);
  }
}

TEST(RealisticBooks, TheReaderShowsEveryChapterAtItsHeading) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    expectTheReaderShowsEveryChapterAtItsHeading(c);
  }
}

TEST(RealisticBooks, StrictListIsKeptWhereItCoversTheBook) {
  // A plain 第N章 book: the strict list is what the reader shows, unchanged.
  auto book = readertest::chineseNovelNumberedPerVolume(1, 60);
  const auto strict = ReaderChapterDetector::headings(book.text);
  ASSERT_TRUE(strict.has_value());
  EXPECT_EQ(ReaderChapterDetector::completeStrictHeadings(book.text), strict);
  // The per-volume book: the strict scan still gives volume one only, which
  // the reader no longer takes.
  book = readertest::chineseNovelNumberedPerVolume();
  ASSERT_EQ(ReaderChapterDetector::headings(book.text).value_or(std::vector<ReaderChapterDetector::Heading>{}).size(), 35u);
  EXPECT_FALSE(ReaderChapterDetector::completeStrictHeadings(book.text).has_value());
  // A start-only title after the last chapter is dropped by the full
  // detection too, so it does not send the book there.
  book = readertest::chineseNovelNumberedPerVolume(1, 60);
  const auto withPreface = book.text + "前言\n" + std::string(3000, 'x') + "\n";
  EXPECT_TRUE(ReaderChapterDetector::completeStrictHeadings(withPreface).has_value());
  const auto withAfterword = book.text + "后记\u3000致读者\n" + std::string(3000, 'x') + "\n";
  EXPECT_FALSE(ReaderChapterDetector::completeStrictHeadings(withAfterword).has_value());
  EXPECT_EQ(starts(ReaderChapterDetector::detectHeadings(withAfterword)).back(),
            static_cast<std::int64_t>(foundation::utf16Length(book.text)));
}

} // namespace
