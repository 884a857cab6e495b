// Find's folding and the controller's search over chunks: case and accents
// fold, width does not; ranges are UTF-16 offsets of the searched text, also
// after emoji and decomposed accents; a step moves away from the shown match
// and goes on past either end from the other; the Chinese variants search the
// converted chunks with the converted query; counting gives "3 of 24".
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
  for (auto& chunk : chunks) made.chunks.pushShared(std::make_shared<const std::string>(std::move(chunk)));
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

TEST(FindController, StepsMoveAwayFromTheShownMatchAndGoOnFromTheOtherEnd) {
  const std::vector<std::string> book = {"one two one", "nothing", "ONE more"};
  using reader::ReaderFindOutcome;
  using reader::ReaderFindPlace;
  const auto from = [&](ReaderFindPlace place, bool backwards = false) {
    auto made = request("one", book, std::nullopt, backwards);
    made.start = place;
    return made;
  };
  struct Case {
    const char* name;
    ReaderFindRequest request;
    ReaderFindOutcome expected;
  };
  const Case cases[] = {
      {"first in the book", request("one", book), {ReaderFindMatch{0, {0, 3}}, false}},
      {"after the shown one, same chunk",
       request("one", book, ReaderFindMatch{0, {0, 3}}),
       {ReaderFindMatch{0, {8, 3}}, false}},
      {"into a later chunk", request("one", book, ReaderFindMatch{0, {8, 3}}), {ReaderFindMatch{2, {0, 3}}, false}},
      {"past the last: on from the start",
       request("one", book, ReaderFindMatch{2, {0, 3}}),
       {ReaderFindMatch{0, {0, 3}}, true}},
      {"backwards inside the chunk",
       request("one", book, ReaderFindMatch{0, {8, 3}}, true),
       {ReaderFindMatch{0, {0, 3}}, false}},
      {"backwards into an earlier chunk",
       request("one", book, ReaderFindMatch{2, {0, 3}}, true),
       {ReaderFindMatch{0, {8, 3}}, false}},
      {"backwards before the first: on from the end",
       request("one", book, ReaderFindMatch{0, {0, 3}}, true),
       {ReaderFindMatch{2, {0, 3}}, true}},
      {"backwards without a match: from the end",
       request("one", book, std::nullopt, true),
       {ReaderFindMatch{2, {0, 3}}, false}},
      {"from the page in view", from({1, 0}), {ReaderFindMatch{2, {0, 3}}, false}},
      {"from the middle of a chunk", from({0, 4}), {ReaderFindMatch{0, {8, 3}}, false}},
      {"backwards from the page in view", from({2, 0}, true), {ReaderFindMatch{0, {8, 3}}, false}},
      {"the only match is found again after a whole round",
       request("aa", {"aaa"}, ReaderFindMatch{0, {0, 2}}),
       {ReaderFindMatch{0, {0, 2}}, true}},
      {"a match past the last chunk starts there at 0",
       request("one", book, ReaderFindMatch{9, {4, 3}}),
       {ReaderFindMatch{2, {0, 3}}, false}},
      {"nowhere", request("zebra", book), {}},
      {"an empty query", request("", book), {}},
      {"no chunks", request("one", {}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReaderFindController::findMatch(c.request), c.expected);
  }
}

TEST(FindController, MatchesAreCountedPerChunkAndTheMatchKnowsItsPlaceAmongThem) {
  const auto counted = request("one", {"one two one", "nothing", "ONE more one", ""});
  const auto counts = ReaderFindController::countMatches(counted);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(*counts, (std::vector<std::int64_t>{2, 0, 2, 0}));
  struct Case {
    ReaderFindMatch match;
    reader::ReaderFindTally expected;
  };
  for (const auto& c :
       {Case{{0, {0, 3}}, {1, 4}}, Case{{0, {8, 3}}, {2, 4}}, Case{{2, {0, 3}}, {3, 4}}, Case{{2, {9, 3}}, {4, 4}}}) {
    SCOPED_TRACE(c.match.chunkIndex * 100 + c.match.range.location);
    EXPECT_EQ(ReaderFindController::tally(counted, *counts, c.match), c.expected);
  }
  // Walking through the text: "aaaa" holds "aa" twice, not three times.
  EXPECT_EQ(reader::ReaderFindMatcher("aa").count("aaaa"), 2);
  EXPECT_EQ(reader::ReaderFindMatcher("aa").count("aaaa", 2), 1) << "those starting before 2";
  const std::atomic<bool> cancelled{true};
  EXPECT_FALSE(ReaderFindController::countMatches(counted, cancelled).has_value());
}

TEST(FindController, ChineseVariantsSearchTheConvertedTextWithTheConvertedQueryAndHandConversionsBack) {
  // Traditional text, searched in the simplified script.
  const std::string traditional = "這是一本書。讀書使人進步。";
  auto simplified = request("读书", {"前言", traditional}, std::nullopt, false, ReaderFindTextVariant::simplified);
  std::vector<std::int64_t> converted;
  const auto outcome = ReaderFindController::findMatch(simplified, std::atomic<bool>{false},
                                                       [&](std::int64_t chunk, auto) { converted.push_back(chunk); });
  EXPECT_EQ(outcome.match, (ReaderFindMatch{1, {6, 2}}));
  EXPECT_EQ(converted, (std::vector<std::int64_t>{0, 1})) << "every chunk it converted goes back";
  // Counting converts each chunk too (it once called a receiver that had gone).
  const auto counted = request("读书", {"前言", traditional, "讀書，讀書"}, std::nullopt, false,
                               ReaderFindTextVariant::simplified);
  EXPECT_EQ(ReaderFindController::countMatches(counted), (std::vector<std::int64_t>{0, 1, 2}));
  // A query in the other script finds the same place.
  EXPECT_EQ(ReaderFindController::findMatch(
                request("讀書", {traditional}, std::nullopt, false, ReaderFindTextVariant::simplified))
                .match,
            (ReaderFindMatch{0, {6, 2}}));
  // A chunk the screen already converted is searched as given.
  auto cached = request("读书", {traditional}, std::nullopt, false, ReaderFindTextVariant::simplified);
  cached.convertedChunks = {std::make_shared<const std::string>("x读书")};
  EXPECT_EQ(ReaderFindController::findMatch(cached).match, (ReaderFindMatch{0, {1, 2}}));
}

TEST(FindController, CancelledBetweenChunksFindsNothingMore) {
  const std::atomic<bool> cancelled{true};
  // The start chunk is still searched; the ones after it are not.
  EXPECT_EQ(ReaderFindController::findMatch(request("x", {"x", "y"}), cancelled).match, (ReaderFindMatch{0, {0, 1}}));
  EXPECT_EQ(ReaderFindController::findMatch(request("y", {"x", "y"}), cancelled).match, std::nullopt);
}

} // namespace
