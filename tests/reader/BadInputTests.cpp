// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
// Hostile or odd book files give a document or a typed error, never a crash.
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/formats/ReaderDocument.h"

#include <gtest/gtest.h>

namespace {

using namespace reader;

// The ASSERT lines come first because front() and back() below need non-empty lists. A failed
// ASSERT returns from this helper only, so the calling test goes on to its own checks.
void expectWellFormed(const ReaderDocument& document) {
  ASSERT_FALSE(document.chunks.empty());
  ASSERT_FALSE(document.chapters.empty());
  EXPECT_EQ(document.chapters.front().chunkIndex, 0);
  for (std::size_t i = 1; i < document.chapters.size(); ++i)
    EXPECT_LT(document.chapters[i - 1].chunkIndex, document.chapters[i].chunkIndex);
  // Together with the first index of 0 and the strict rise checked above, this bound on the last
  // chapter puts the chunk indexes of the whole list inside the document.
  EXPECT_LT(document.chapters.back().chunkIndex, static_cast<std::int64_t>(document.chunks.size()));
  EXPECT_EQ(document.inlineImagesByChunk.size(), document.chunks.size());
}

TEST(ReaderBadInput, EmptyAndBlankData) {
  EXPECT_EQ(ReaderDocument::makeDocument("", "t", std::nullopt).error(), ReaderDocumentError::noReadableText);
  EXPECT_EQ(ReaderDocument::makeDocument(std::string(10000, '\n'), "t", std::nullopt).error(),
            ReaderDocumentError::noReadableText);
  // The count constructor keeps the length at 10000 even though the bytes are NUL. A string
  // literal would end at the first one and merely repeat the empty case.
  EXPECT_EQ(ReaderDocument::makeDocument(std::string(10000, '\0'), "t", std::nullopt).error(),
            ReaderDocumentError::noReadableText);
}

TEST(ReaderBadInput, LongLineWithoutLineFeed) {
  std::string line;
  // The character takes three bytes in UTF-8 but one UTF-16 unit, so the line is 30000 bytes and
  // 10000 units long.
  for (int i = 0; i < 10000; ++i) line += "字";
  const auto document = ReaderDocument::makeDocument(line, "Line", std::nullopt);
  ASSERT_TRUE(document.has_value());
  expectWellFormed(*document);
  // Three chunks for a single line show that splitting does not depend on line feeds.
  EXPECT_EQ(document->chunks.size(), 3u);
  EXPECT_EQ(document->chapters.size(), 1u);
}

TEST(ReaderBadInput, HundredThousandBareNumberLines) {
  std::string text;
  // The numbers run from 1 to 1000 and start over, a hundred times in all.
  for (int i = 0; i < 100000; ++i) text += std::to_string(i % 1000 + 1) + "\n";
  const auto document = ReaderDocument::makeDocument(text, "Numbers", std::nullopt);
  ASSERT_TRUE(document.has_value());
  expectWellFormed(*document);
  // Shuffled numbers: every one jumps.
  std::string shuffled;
  // The products peak at 99999 * 7919 = 791892081, which fits a 32-bit int. The lines begin 1,
  // 7920, 15839, so neighbours are not consecutive numbers.
  for (int i = 0; i < 100000; ++i) shuffled += std::to_string((i * 7919) % 99991 + 1) + "\n";
  const auto headings = ReaderChapterDetector::detectHeadings(shuffled);
  for (std::size_t i = 1; i < headings.size(); ++i) EXPECT_LT(headings[i - 1].start, headings[i].start);
}

TEST(ReaderBadInput, PunctuationOnlyLines) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += (i % 3 == 0 ? "......\n" : i % 3 == 1 ? "。。。！！\n" : "#\n");
  const auto document = ReaderDocument::makeDocument(text, "Dots", std::nullopt);
  ASSERT_TRUE(document.has_value());
  expectWellFormed(*document);
  // One chapter is the least a document can have, so neither the dots nor the lone # marks were
  // taken as headings.
  EXPECT_EQ(document->chapters.size(), 1u);
}

TEST(ReaderBadInput, ManyHeadingsAndContainers) {
  // Volume lines back to back, each restarting chapter numbers.
  std::string text;
  // Volume numbers run 2 to 50, then 1, and repeat, so volumes recur as well as chapter 1. Just
  // the shape of the result is checked.
  for (int v = 1; v <= 3000; ++v) text += fmt::format("第{}卷\n第1章\n正文。\n", v % 50 + 1);
  const auto document = ReaderDocument::makeDocument(text, "Volumes", std::nullopt);
  ASSERT_TRUE(document.has_value());
  expectWellFormed(*document);
}

} // namespace
