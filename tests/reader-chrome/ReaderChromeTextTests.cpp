// The numbers and texts the chrome shows: progress under another process
// locale, the clock in each language's hour cycle, battery fill, the chapter
// shown in the status line and the catalog, bookmark dates around midnight,
// slider rounding, and which layers show for which inputs.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "language/AppLanguage.h"
#include "reader/chrome/ReaderCatalogPanel.h"
#include "reader/chrome/ReaderStatusText.h"
#include "reader/chrome/TalvoReaderChrome.h"

using namespace reader;

namespace {

// 2026-03-07 15:07:00 UTC.
constexpr double afternoon = 1772896020;
constexpr double day = 86400;

// Puts the process in the German locale for one scope, so that number formatting which follows the
// C locale would print 6,25 instead of 6.25. The destructor puts the old locale back, also when an
// expectation in the scope fails, so later tests in the same process are not affected.
struct LocaleGuard {
  std::string saved;
  bool german = false;
  LocaleGuard() {
    // A null locale asks for the current name without changing it. The name is copied at once,
    // because the next setlocale call may overwrite the storage behind the pointer.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    saved = previous ? previous : "C";
    // setlocale returns null and leaves the locale as it was when the machine lacks this one; the
    // test then runs in the earlier locale.
    german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~LocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }
};

} // namespace

TEST(ReaderStatusText, ProgressTextKeepsAPointAndClampsItsEnds) {
  LocaleGuard locale; // a comma locale, when the machine has one
  struct Case {
    ReaderChapterPageInfo info;
    std::int64_t chapters;
    const char* text;
  };
  // The fields are the chapter from 0, the page from 1 and the page count. Each chapter has an
  // equal share of the book: page 3 of 12 in the first of 4 chapters gives (0 + 3/12) / 4 = 6.25%.
  // A page or count of 0 drops the page part of the text, and chapter 1 of 4 then gives 1/4.
  // Chapter 9 of 4 counts as the last one, index 3.
  const Case cases[] = {
      {{0, 3, 12}, 4, "3/12  6.25%"},     {{0, 1, 1}, 0, "1/1  0.00%"}, // no chapters
      {{1, 2, 0}, 4, "25.00%"},                                         // not counted yet: the chapter's start
      {{1, 0, 9}, 4, "25.00%"},                                         // the page not counted yet
      {{3, 12, 12}, 4, "12/12  100.00%"},                               // the book's last page
      {{9, 5, 5}, 4, "5/5  100.00%"},                                   // beyond the list: clamped
  };
  for (const auto& c : cases) EXPECT_EQ(chapterProgressText(c.info, c.chapters), c.text);
}

TEST(ReaderStatusText, ClockHasTwoDigitHoursInTheLanguagesHourCycleWithoutDayPeriod) {
  EXPECT_EQ(readerClockText(afternoon, "en", "UTC"), "03:07");
  EXPECT_EQ(readerClockText(afternoon, "zh-Hans", "UTC"), "15:07");
  // Going back 15 h 2 min reaches 00:05, the hour where a 12-hour clock must show 12 and not 00.
  EXPECT_EQ(readerClockText(afternoon - 15 * 3600 - 2 * 60, "en", "UTC"), "12:05"); // 00:05
}

// An empty battery is still a known level, so 0 has to stay apart from -1 and NaN. Truncation
// keeps 99.9% at 99, so 100 appears only at a full charge. The fill is 16 wide at 100% and is
// clamped at both ends.
TEST(ReaderStatusText, BatteryGlyphOnlyForAKnownLevelAndFillTruncates) {
  EXPECT_FALSE(batteryPercent(-1));
  EXPECT_FALSE(batteryPercent(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(batteryPercent(0), 0);
  EXPECT_EQ(batteryPercent(0.999), 99);
  EXPECT_DOUBLE_EQ(batteryFillWidth(99), 16 * 99 / 100.0);
  EXPECT_DOUBLE_EQ(batteryFillWidth(140), 16);
  EXPECT_DOUBLE_EQ(batteryFillWidth(-3), 0);
}

TEST(ReaderStatusText, StatusTitleFallsBackToTheBookForBlankOrMissingChapters) {
  // The second title has an ideographic space (U+3000) between ASCII whitespace, so trimming ASCII
  // alone would leave it looking like a real title. The lookups below go by index in this list,
  // not by the number beside the title.
  const std::vector<ReaderNavigationChapter> chapters = {{"  One\n", 0}, {" \u3000\n", 3}, {"Three", 5}};
  EXPECT_EQ(statusChapterTitle(chapters, 0, "Book"), "One");
  EXPECT_EQ(statusChapterTitle(chapters, 1, "Book"), "Book");
  EXPECT_EQ(statusChapterTitle(chapters, 3, "Book"), "Book");
  EXPECT_EQ(statusChapterTitle(chapters, -1, "Book"), "Book");
}

TEST(ReaderStatusText, CurrentChapterIsTheLastStartingAtOrBeforeThePosition) {
  // The numbers are starting chunks and the lookups pass a chunk, not an index: 7 lies between 5
  // and 9 and so belongs to B2.
  const std::vector<ReaderNavigationChapter> chapters = {{"A", 2}, {"B", 5}, {"B2", 5}, {"C", 9}};
  EXPECT_EQ(currentCatalogChapter(chapters, 0, "Book").title, "A");  // before every chapter
  EXPECT_EQ(currentCatalogChapter(chapters, 5, "Book").title, "B2"); // two on one chunk: the later
  EXPECT_EQ(currentCatalogChapter(chapters, 7, "Book").title, "B2");
  EXPECT_EQ(currentCatalogChapter(chapters, 400, "Book").title, "C");
  // With no chapters the result is an entry made from the book's title, starting at 0.
  EXPECT_EQ(currentCatalogChapter({}, 4, "Book"), (ReaderNavigationChapter{"Book", 0}));
}

TEST(ReaderStatusText, BookmarkDatesCountCalendarDays) {
  const auto today = AppLanguage::localized("reader.bookmark.today");
  const auto yesterday = AppLanguage::localized("reader.bookmark.yesterday");
  const auto dayBefore = AppLanguage::localized("reader.bookmark.dayBeforeYesterday");
  const double now = afternoon;                                                               // 7 March 15:07 UTC
  const double earlyToday = now - 6 * 3600 - 2 * 60;                                          // 09:05
  // Only 39 h 8 min before now, so dividing the elapsed seconds by a day would give 1; counting
  // calendar dates gives 2.
  const double twoDaysAgoLate = now - 2 * day + (23 * 3600 + 59 * 60) - (15 * 3600 + 7 * 60); // 5 March 23:59
  EXPECT_EQ(bookmarkDateText(earlyToday, now, "en", "UTC"), today + " 09:05");
  // The time stays in 24 hours even for "en", unlike readerClockText, which gives 03:07 for the
  // same hour.
  EXPECT_EQ(bookmarkDateText(now - day, now, "en", "UTC"), yesterday + " 15:07");
  EXPECT_EQ(bookmarkDateText(twoDaysAgoLate, now, "en", "UTC"), dayBefore + " 23:59");
  EXPECT_EQ(bookmarkDateText(now - 9 * day + 3 * 3600, now, "en", "UTC"), "02-26 18:07");
  // A time in the future gets a plain date, not the word for today.
  EXPECT_EQ(bookmarkDateText(now + day, now, "en", "UTC"), "03-08 15:07"); // tomorrow
}

TEST(ReaderStatusText, SliderValuesRoundHalfAwayAndStayInTheList) {
  // Rounding half to even would give 2 here.
  EXPECT_EQ(chapterSliderIndex(2.5, 5), 3);
  EXPECT_EQ(chapterSliderIndex(2.49, 5), 2);
  EXPECT_EQ(chapterSliderIndex(-1, 5), 0);
  EXPECT_EQ(chapterSliderIndex(9, 5), 4);
  // An empty list also gives 0, so the result is no valid index until the caller knows there are
  // chapters.
  EXPECT_EQ(chapterSliderIndex(3, 0), 0);
}

TEST(ReaderChromeFrameRules, LayersFollowThePanelAndFlags) {
  struct Case {
    std::optional<TalvoReaderPanel> panel;
    bool autoPaging, speech, status, allowsControls;
    ReaderChromeLayers expected;
  };
  // Layers a case does not name keep their default, so each row also checks what stays hidden. The
  // desktop page controls give way to a panel, auto paging or speech even when allowed. The cover
  // progress stays under the auto-page settings but not under the general settings, and the
  // catalog, unlike the other panels here, has no outside tap layer.
  const Case cases[] = {
      {std::nullopt, false, false, true, true, {.passiveStatus = true, .desktopPageControls = true}},
      {std::nullopt, false, false, false, false, {}},
      {TalvoReaderPanel::controls, false, false, true, true, {.tapOutside = true}},
      {TalvoReaderPanel::catalog, false, false, true, true, {}},
      {TalvoReaderPanel::guide, false, false, true, true, {.tapOutside = true}},
      {std::nullopt, true, false, true, true, {.passiveStatus = true, .coverProgress = true, .autoPagingChip = true}},
      {TalvoReaderPanel::autoPageSettings, true, false, true, true, {.coverProgress = true, .tapOutside = true}},
      {TalvoReaderPanel::settings, true, false, true, true, {.tapOutside = true}},
      {std::nullopt, false, true, true, true, {.passiveStatus = true, .readAloudChip = true}},
  };
  for (const auto& c : cases) {
    TalvoReaderChromeInputs inputs;
    inputs.panel = c.panel;
    inputs.isAutoPaging = c.autoPaging;
    inputs.isSpeechActive = c.speech;
    inputs.showsPassiveStatus = c.status;
    inputs.allowsDesktopPageControls = c.allowsControls;
    EXPECT_EQ(ReaderChromeLayers::forInputs(inputs), c.expected)
        << static_cast<int>(c.panel.value_or(TalvoReaderPanel::guide));
  }
}

TEST(ReaderChromeFrameRules, CatalogWidthAndCentring) {
  EXPECT_DOUBLE_EQ(ReaderCatalogDrawer::panelWidth(280), 280);
  EXPECT_DOUBLE_EQ(ReaderCatalogDrawer::panelWidth(1280), 314);
  // The actions start 84 px before the right edge, 314 - 84 = 230; a panel narrower than that
  // starts them at 0.
  EXPECT_DOUBLE_EQ(ReaderCatalogPanel::bookmarkActionsFrom(314), 230);
  EXPECT_DOUBLE_EQ(ReaderCatalogPanel::bookmarkActionsFrom(60), 0);
  // Row 10 of 52 px in a 520 px view: its middle (546) in the view's middle.
  EXPECT_DOUBLE_EQ(ReaderCatalogPanel::centredScrollOffset(10, 520, 5000 * 52.0), 286);
  // Centring row 0 would need 26 - 260 = -234, so the offset stops at the top.
  EXPECT_DOUBLE_EQ(ReaderCatalogPanel::centredScrollOffset(0, 520, 5000 * 52.0), 0);
  // Centring the last row would need 259974 - 260 = 259714, beyond the largest offset of 260000 -
  // 520 = 259480.
  EXPECT_DOUBLE_EQ(ReaderCatalogPanel::centredScrollOffset(4999, 520, 5000 * 52.0), 5000 * 52.0 - 520);
}

TEST(ReaderCatalogGroups, VolumesHeadTheChaptersAfterThem) {
  using Kind = ReaderCatalogRowKind;
  struct Case {
    const char* name;
    std::vector<const char*> titles;
    std::vector<Kind> kinds;
  };
  // A heading before the first volume stays a plain chapter, and those after a volume belong to it
  // until the next one. Grouping needs both kinds: three volume-like headings in a row are all
  // plain chapters.
  const std::vector<Case> cases = {
      {"Chinese volumes",
       {"序章", "第一卷 风起云涌", "第一章 出山", "第二章 下山", "第二卷 潜龙在渊", "第一章 归来"},
       {Kind::chapter, Kind::volume, Kind::chapterInVolume, Kind::chapterInVolume, Kind::volume,
        Kind::chapterInVolume}},
      {"English volumes",
       {"Volume 1", "Chapter 1", "Volume 2", "Chapter 1"},
       {Kind::volume, Kind::chapterInVolume, Kind::volume, Kind::chapterInVolume}},
      {"every heading volume-like is no grouping",
       {"第1集", "第2集", "第3集"},
       {Kind::chapter, Kind::chapter, Kind::chapter}},
      {"no volumes", {"第一章", "第二章"}, {Kind::chapter, Kind::chapter}},
      {"a sentence naming a volume is a chapter",
       {"第一卷", "第一章", "他拿起第三卷书，慢慢地读了起来，一直读到天黑。"},
       {Kind::volume, Kind::chapterInVolume, Kind::chapterInVolume}},
  };
  for (const auto& c : cases) {
    std::vector<ReaderNavigationChapter> list;
    // The size is read before the push, so the headings start at chunks 0, 1, 2 and so on.
    for (const auto* title : c.titles) list.push_back({title, static_cast<std::int64_t>(list.size())});
    EXPECT_EQ(catalogRowKinds(list), c.kinds) << c.name;
  }
}
