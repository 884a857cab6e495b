// Find's folding and the controller's search over chunks: case and accents
// fold, width does not; ranges are UTF-16 offsets of the searched text, also
// after emoji and decomposed accents; a step moves away from the shown match
// without wrapping; the Chinese variants search the converted chunks.
#include <gtest/gtest.h>

#include "foundation/Utf16.h"
#include "reader/find/ReaderFindController.h"
#include "reader/find/ReaderFindText.h"

namespace {

using reader::ReaderFindController;
using reader::ReaderFindMatch;
using reader::ReaderFindMatcher;
using reader::ReaderFindRequest;
using reader::ReaderFindTextVariant;
using reader::Utf16Range;

ReaderFindRequest request(std::string query, std::vector<std::string> chunks,
                          std::optional<ReaderFindMatch> current = std::nullopt, bool backwards = false,
                          ReaderFindTextVariant variant = ReaderFindTextVariant::original) {
  ReaderFindRequest made;
  made.query = std::move(query);
  for (auto& chunk : chunks) made.chunks.push_back(std::make_shared<const std::string>(std::move(chunk)));
  made.currentMatch = current;
  made.backwards = backwards;
  made.textVariant = variant;
  return made;
}

TEST(FindMatching, FoldsCaseAndAccentsButNotWidth) {
  struct Case {
    const char* query;
    const char* text;
    std::optional<Utf16Range> expected;
  };
  const Case cases[] = {
      {"e", "café", Utf16Range{3, 1}},
      {"CAFE", "un café noir", Utf16Range{3, 4}},
      {"cafe", "cafe\u0301!", Utf16Range{0, 5}}, // the decomposed accent belongs to the match
      {"straße", "STRASSE", Utf16Range{0, 7}},
      {"ss", "Maß", Utf16Range{2, 1}},     // one letter folding to two
      {"s", "Maß", std::nullopt},          // half of a letter is no match
      {"\xEF\xBC\xA1", "A", std::nullopt}, // full-width A against A
      {"A", "\xEF\xBC\xA1", std::nullopt},
      {"\xEF\xBC\xA1", "x\xEF\xBD\x81", Utf16Range{1, 1}}, // full-width, folded case
      {"word", "😀😀 Word", Utf16Range{5, 4}},               // emoji take two units each
      {"\xCC\x81", "café", std::nullopt},                  // a lone accent matches nothing
      {"书", "读书", Utf16Range{1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " in " + c.text);
    EXPECT_EQ(ReaderFindMatcher(c.query).find(c.text, false), c.expected);
  }
}

TEST(FindMatching, RangesLimitTheSearchAndBackwardsTakesTheLast) {
  const ReaderFindMatcher aa("aa");
  EXPECT_EQ(aa.find("aaa", 2, 3, false), std::nullopt);
  EXPECT_EQ(aa.find("aaa", 0, 3, true), (Utf16Range{1, 2}));
  const ReaderFindMatcher word("ab");
  EXPECT_EQ(word.find("ab ab ab", 0, 5, true), (Utf16Range{3, 2}));
  EXPECT_EQ(word.find("ab ab ab", 0, 4, true), (Utf16Range{0, 2}));
  EXPECT_EQ(word.find("ab ab ab", 1, 100, false), (Utf16Range{3, 2}));
}

TEST(FindController, StepsMoveAwayFromTheShownMatchAndNeverWrap) {
  const std::vector<std::string> book = {"one two one", "nothing", "ONE more"};
  struct Case {
    const char* name;
    ReaderFindRequest request;
    std::optional<ReaderFindMatch> expected;
  };
  const Case cases[] = {
      {"first in the book", request("one", book), ReaderFindMatch{0, {0, 3}}},
      {"after the shown one, same chunk", request("one", book, ReaderFindMatch{0, {0, 3}}), ReaderFindMatch{0, {8, 3}}},
      {"into a later chunk", request("one", book, ReaderFindMatch{0, {8, 3}}), ReaderFindMatch{2, {0, 3}}},
      {"past the last: no wrap", request("one", book, ReaderFindMatch{2, {0, 3}}), std::nullopt},
      {"backwards inside the chunk", request("one", book, ReaderFindMatch{0, {8, 3}}, true),
       ReaderFindMatch{0, {0, 3}}},
      {"backwards into an earlier chunk", request("one", book, ReaderFindMatch{2, {0, 3}}, true),
       ReaderFindMatch{0, {8, 3}}},
      {"backwards without a match", request("one", book, std::nullopt, true), std::nullopt},
      {"overlap is skipped", request("aa", {"aaa"}, ReaderFindMatch{0, {0, 2}}), std::nullopt},
      {"a match past the last chunk starts there at 0", request("one", book, ReaderFindMatch{9, {4, 3}}),
       ReaderFindMatch{2, {0, 3}}},
      {"an empty query", request("", book), std::nullopt},
      {"no chunks", request("one", {}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReaderFindController::findMatch(c.request), c.expected);
  }
}

TEST(FindController, ChineseVariantsSearchTheConvertedTextAndHandConversionsBack) {
  // Traditional text, searched in the simplified script the reader shows.
  const std::string traditional = "這是一本書。讀書使人進步。";
  auto simplified = request("读书", {"前言", traditional}, std::nullopt, false, ReaderFindTextVariant::simplified);
  std::vector<std::int64_t> converted;
  const auto match = ReaderFindController::findMatch(simplified, std::atomic<bool>{false},
                                                     [&](std::int64_t chunk, auto) { converted.push_back(chunk); });
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(*match, (ReaderFindMatch{1, {6, 2}}));
  EXPECT_EQ(converted, (std::vector<std::int64_t>{0, 1})) << "every chunk it converted goes back";
  // The query itself is never converted: traditional characters against simplified text find nothing.
  EXPECT_EQ(ReaderFindController::findMatch(
                request("讀書", {traditional}, std::nullopt, false, ReaderFindTextVariant::simplified)),
            std::nullopt);
  // A chunk the screen already converted is searched as given.
  auto cached = request("读书", {traditional}, std::nullopt, false, ReaderFindTextVariant::simplified);
  cached.convertedChunks = {std::make_shared<const std::string>("x读书")};
  EXPECT_EQ(ReaderFindController::findMatch(cached), (ReaderFindMatch{0, {1, 2}}));
}

TEST(FindController, CancelledBetweenChunksFindsNothingMore) {
  const std::atomic<bool> cancelled{true};
  // The start chunk is still searched; the ones after it are not.
  EXPECT_EQ(ReaderFindController::findMatch(request("x", {"x", "y"}), cancelled), (ReaderFindMatch{0, {0, 1}}));
  EXPECT_EQ(ReaderFindController::findMatch(request("y", {"x", "y"}), cancelled), std::nullopt);
}

} // namespace
