// The sheets' arithmetic and lists as plain functions: the card's frame, the
// speed texts and slider steps, the playlist's current chapter and centring,
// the voice search and the voice sections.
#include <gtest/gtest.h>

#include <clocale>

#include "readaloud-sheets/SheetFixtures.h"
#include "readaloud/views/sheets/ReaderTTSBottomCard.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistLayout.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistSheet.h"
#include "readaloud/views/sheets/ReaderTTSSpeedSheet.h"
#include "readaloud/views/sheets/ReaderTTSVoiceSearch.h"
#include "readaloud/views/sheets/ReaderTTSVoiceSheet.h"

using reader::ReaderNavigationChapter;

namespace {

std::vector<std::string> ids(const std::vector<readaloud::ReaderSpeechVoice>& voices) {
  std::vector<std::string> out;
  for (const auto& v : voices) out.push_back(v.id);
  return out;
}

} // namespace

TEST(ReadAloudSheetRules, BottomCardFrameKeepsItsMarginsAndLimits) {
  struct Case {
    int width, height;
    ReaderTTSRect frame;
  };
  for (const auto& c : std::vector<Case>{
           {800, 900, {120, 402, 560, 480}},
           {400, 300, {18, 18, 364, 264}},
           {30, 30, {15, 12, 0, 0}},
           {36, 600, {18, 102, 0, 480}},
       }) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(readerTTSBottomCardFrame(c.width, c.height), c.frame);
  }
  // Shorter content: a shorter card, still 18 above the bottom.
  EXPECT_EQ(readerTTSBottomCardFrame(800, 900, 230), (ReaderTTSRect{120, 652, 560, 230}));
  // The playlist card: at most 720 wide, 18 at the sides, 24 above and below.
  EXPECT_EQ(readerTTSPlaylistCardFrame(1200, 800), (ReaderTTSRect{240, 24, 720, 752}));
  EXPECT_EQ(readerTTSPlaylistCardFrame(20, 40), (ReaderTTSRect{10, 24, 0, 0}));
  EXPECT_EQ(readerTTSVoiceSheetHeight(1000, 20), 640);
  EXPECT_EQ(readerTTSVoiceSheetHeight(500, 0), 420);
}

TEST(ReadAloudSheetRules, SpeedTextsIgnoreTheLocaleAndTheSliderSnapsToItsSteps) {
  // A locale with a decimal comma must not reach the label.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(readerTTSSpeedLabel(50), "0.5x");
  EXPECT_EQ(readerTTSSpeedLabel(300), "3.0x");
  EXPECT_EQ(readerTTSSpeedLabel(125), "1.2x");
  std::setlocale(LC_NUMERIC, before.c_str());
  for (const auto& [value, snapped] : std::vector<std::pair<double, int>>{
           {0, 50}, {74.9, 50}, {75, 100}, {149, 150}, {260, 250}, {290, 300}, {1000, 300}}) {
    EXPECT_EQ(readerTTSSpeedSliderValue(value), snapped) << value;
  }
}

TEST(ReadAloudSheetRules, CurrentChapterIsTheLastStartedOne) {
  const std::vector<ReaderNavigationChapter> chapters{{"One", 3}, {"Two", 7}, {"Two again", 7}, {"Three", 12}};
  struct Case {
    std::int64_t position;
    std::int64_t chapterID;
    std::string title;
  };
  for (const auto& c : std::vector<Case>{{0, 3, "One"}, {3, 3, "One"}, {8, 7, "Two again"}, {40, 12, "Three"}}) {
    SCOPED_TRACE(c.position);
    const auto current = readerTTSCurrentChapter(chapters, c.position, "Book");
    EXPECT_EQ(current.chunkIndex, c.chapterID);
    EXPECT_EQ(current.title, c.title);
  }
  EXPECT_EQ(readerTTSCurrentChapter({}, 5, "Book"), (ReaderNavigationChapter{"Book", 0}));
  // Duplicate starts: the first row of them is the one centred.
  EXPECT_EQ(readerTTSPlaylistRow(chapters, 7), 1U);
  EXPECT_EQ(readerTTSPlaylistRow(chapters, 8), std::nullopt);
}

TEST(ReadAloudSheetRules, ReloadOnlyForNewChaptersOrANewCurrentChapter) {
  const std::vector<ReaderNavigationChapter> a{{"One", 0}, {"Two", 4}};
  auto renamed = a;
  renamed[1].title = "Deux";
  EXPECT_TRUE(readerTTSPlaylistChanged({}, std::nullopt, {}, 0)) << "the first update";
  EXPECT_FALSE(readerTTSPlaylistChanged(a, 4, a, 4));
  EXPECT_TRUE(readerTTSPlaylistChanged(a, 0, a, 4));
  EXPECT_TRUE(readerTTSPlaylistChanged(a, 4, renamed, 4));
  EXPECT_TRUE(readerTTSPlaylistChanged(a, 4, {a[0]}, 4));
}

TEST(ReadAloudSheetRules, CentringPutsTheRowInTheMiddleAsFarAsTheRowsReach) {
  struct Case {
    std::size_t row, rows;
    int height;
    double offset;
  };
  for (const auto& c : std::vector<Case>{
           {0, 100, 400, 0},      // the first rows stay at the top: no gap above them
           {1, 100, 400, 0},      //
           {10, 100, 401, 366.5}, // in the middle
           {99, 100, 400, 5000},  // the last rows stay at the bottom
           {4999, 5000, 600, 269400},
           {0, 5, 30, 12}, // a list lower than a row: the row's middle still centred
           {1, 3, 400, 0}, // everything fits: nothing to scroll
       }) {
    SCOPED_TRACE(std::to_string(c.row) + " of " + std::to_string(c.rows) + " in " + std::to_string(c.height));
    EXPECT_DOUBLE_EQ(readerTTSPlaylistCentredOffset(c.row, c.rows, c.height), c.offset);
  }
  // A row away from both ends: its middle sits at the viewport's middle (within half a pixel).
  const int height = 401;
  const double offset = readerTTSPlaylistCentredOffset(10, 100, height);
  EXPECT_NEAR(10 * 54 + 27 - offset, height / 2.0, 0.5);
}

TEST(ReadAloudSheetRules, SearchFoldsCaseButKeepsAccentsAndWidth) {
  const auto voices = sheettest::fakeVoices();
  struct Case {
    std::string query;
    std::vector<std::string> ids;
  };
  for (const auto& c : std::vector<Case>{
           {"", {}},
           {" \n\t ", {}},
           {"  ava ", {"en-us-premium"}},
           {"AVA", {"en-us-premium"}},
           {"amélie", {"fr"}},
           {"AMÉLIE", {"fr"}},
           {"amelie", {}}, // no accent, no match
           {"wide", {}},   // full-width letters stay what they are
           {"ＷＩＤＥ", {"fw"}},
           {"zh-TW", {"zh-tw"}}, // the identifier
           {"gb", {"en-gb-enhanced"}},
           {"German", {"de"}}, // the language's display name
           {"ting ting", {}},  // one contiguous piece
           {"tingT", {"zh-cn"}},
           {"ing", {"en-gb-enhanced", "zh-cn"}}, // "United Kingdom" and "Tingting"
       }) {
    SCOPED_TRACE("query '" + c.query + "'");
    EXPECT_EQ(ids(readerTTSSearchResults(voices, c.query)), c.ids);
  }
  EXPECT_EQ(readerTTSVoiceQuery("  Ava \n"), "Ava");
  EXPECT_EQ(readerTTSFolded("Straße ÄB"), "strasse äb");
}

TEST(ReadAloudSheetRules, SectionsPartitionTheVoicesInTheirOrder) {
  const auto voices = sheettest::fakeVoices();
  const auto english = readerTTSVoiceSections(voices, "en-US");
  // en-GB and en-AU belong to English; a novelty voice is never natural.
  EXPECT_EQ(ids(english.natural), (std::vector<std::string>{"en-us-premium", "en-gb-enhanced"}));
  EXPECT_EQ(ids(english.standard), (std::vector<std::string>{"en-us-novelty", "en-au", "fw"}));
  EXPECT_EQ(ids(english.otherLanguages), (std::vector<std::string>{"de", "fr", "zh-cn", "zh-tw", "ja"}));
  // Simplified and traditional Chinese are two languages; Hong Kong reads traditional.
  EXPECT_EQ(ids(readerTTSVoiceSections(voices, "zh-Hans").standard), std::vector<std::string>{"zh-cn"});
  EXPECT_EQ(ids(readerTTSVoiceSections(voices, "zh-HK").standard), std::vector<std::string>{"zh-tw"});
  const auto none = readerTTSVoiceSections({}, "en");
  EXPECT_TRUE(none.natural.empty() && none.standard.empty() && none.otherLanguages.empty());

  const std::set<std::string> preferred{"de", "zh-cn"};
  EXPECT_TRUE(readerTTSVoiceIsMarked(voices[0], std::string("en-us-premium"), preferred));
  EXPECT_TRUE(readerTTSVoiceIsMarked(voices[4], std::nullopt, preferred)) << "chosen for another language";
  EXPECT_FALSE(readerTTSVoiceIsMarked(voices[1], std::string("en-us-premium"), preferred));
}
