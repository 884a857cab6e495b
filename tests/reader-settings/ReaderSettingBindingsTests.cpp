// The reader's setting bindings: layout writes keep the text in view and
// capture only the writer's anchor while both open readers follow; the theme
// binding's night and background rules; two-page spreads page by cover.
#include <gtest/gtest.h>

#include "SettingsReaderWindow.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

using namespace reader;
using Keys = TextReaderSettingKeys;

namespace {

// Writes settings through the bindings and reads the raw stored values back, or stores raw values
// and reads them through the bindings. Tests that concern the text anchor run on whole reader
// windows with a sample book, which must be paginated before a page can be turned. The others need
// only a model made from empty inputs plus the defaults. The standard defaults are shared by the
// whole process, so the fixture resets them on both sides of a test to keep one test's choices out
// of the next.
class SettingBindingsTest : public ::testing::Test {
protected:
  void SetUp() override { runtime::UserDefaults::resetStandard(); }
  void TearDown() override { runtime::UserDefaults::resetStandard(); }
  runtime::UserDefaults& defaults() { return runtime::UserDefaults::standard(); }

  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
};

// The count matters as well as the readiness: the writer below is turned three pages forward,
// which takes a book of at least four pages.
bool showsPages(TextReaderModel& model) {
  return model.pagination().paginationReady() && model.pagination().currentPages().size() > 3;
}

// The offset range of what the reader shows now.
Utf16Range shownRange(TextReaderModel& model) {
  const auto spread = model.pagination().currentSpreadPages();
  // Calling front() or back() on an empty spread would be undefined, so a default range is
  // returned before any pages are shown.
  if (spread.empty()) return {};
  // The length reaches from the first page's start to the last page's end. Pages at 100 with
  // length 50 and at 150 with length 40 give location 100 and length 190 - 100 = 90.
  return {spread.front().range.location,
          spread.back().range.location + spread.back().range.length - spread.front().range.location};
}

bool contains(const Utf16Range& range, std::int64_t offset) {
  // The end is exclusive: with location 100 and length 90, offset 189 is inside and 190 already
  // belongs to the next spread. A range of length 0 contains nothing.
  return offset >= range.location && offset < range.location + range.length;
}

} // namespace

TEST_F(SettingBindingsTest, ALayoutWriteKeepsTheWritersTextAndReachesEveryOpenReader) {
  const auto book = folder.write("river.txt", settingstest::sampleBookText("River"));
  settingstest::SettingsReaderWindow writer(book);
  settingstest::SettingsReaderWindow other(book);
  TALVO_WAIT_UNTIL(showsPages(writer.model()) && showsPages(other.model()));
  // The turns move the writer away from offset 0. At the start of the book, a reader that lost its
  // place and jumped back would still seem to keep its text.
  for (int i = 0; i < 3; ++i) writer.model().pageTurning().turnPage(true);
  // A book just opened keeps its first page as its anchor until it is turned.
  EXPECT_TRUE(other.model().pagination().layoutAnchorOffset().has_value());
  // This turn drops the anchor the other reader got on opening, so an anchor found there after the
  // write could only come from the write.
  other.model().pageTurning().turnPage(true);
  const auto before = shownRange(writer.model());
  // This is the first of all the laid out pages, not the page on show. Its length is the yardstick
  // for noticing the new layout later.
  const auto firstPageBefore = writer.model().pagination().currentPages().front().range;
  ASSERT_GT(before.location, 0);

  // The main loop does not run between this write and the anchor checks, so the anchor has to be
  // taken during the write itself, while the old pages still stand.
  writer.bindings->fontSize().write(31);
  // Only the writer keeps its anchor before the layout changes.
  ASSERT_TRUE(writer.model().pagination().layoutAnchorOffset().has_value());
  // The exact offset is left open; it only has to lie in the text that was on show before the
  // write.
  EXPECT_TRUE(contains(before, *writer.model().pagination().layoutAnchorOffset()));
  EXPECT_FALSE(other.model().pagination().layoutAnchorOffset().has_value());

  // The new size in the settings does not prove that the pages were laid out again, so a second
  // wait looks for a shorter first page.
  TALVO_WAIT_UNTIL(other.model().settings().fontSize == 31 && writer.model().settings().fontSize == 31);
  // Larger letters: the first page holds less text once the chunk is laid out again.
  TALVO_WAIT_UNTIL(writer.model().pagination().paginationReady() &&
                   !writer.model().pagination().currentPages().empty() &&
                   writer.model().pagination().currentPages().front().range.length < firstPageBefore.length);
  // The spread on show has new bounds by now, but it must still cover the anchored offset.
  EXPECT_TRUE(contains(shownRange(writer.model()), *writer.model().pagination().layoutAnchorOffset()));

  // A slider drag captures at its start only; a later write keeps that anchor.
  writer.model().pageTurning().turnPage(true);
  // Turning the page has cleared the anchor, so the two calls below start from an empty one.
  ASSERT_FALSE(writer.model().pagination().layoutAnchorOffset().has_value());
  // The argument false marks the end of an adjustment, which must not take an anchor.
  writer.bindings->layoutAdjustmentChanged()(false);
  EXPECT_FALSE(writer.model().pagination().layoutAnchorOffset().has_value());
  writer.bindings->layoutAdjustmentChanged()(true);
  ASSERT_TRUE(writer.model().pagination().layoutAnchorOffset().has_value());
  const auto anchor = *writer.model().pagination().layoutAnchorOffset();
  writer.bindings->lineHeight().write(2.4);
  // The optional is compared with a plain offset, so an anchor that was emptied would fail here
  // just like one that moved.
  EXPECT_EQ(writer.model().pagination().layoutAnchorOffset(), anchor);
}

TEST_F(SettingBindingsTest, SettingsThatAreNoLayoutLeaveTheAnchorAlone) {
  const auto book = folder.write("calm.txt", settingstest::sampleBookText("Calm"));
  settingstest::SettingsReaderWindow reader(book);
  TALVO_WAIT_UNTIL(showsPages(reader.model()));
  // Without this turn the anchor from opening the book would still be set, and the check for no
  // anchor could not pass.
  reader.model().pageTurning().turnPage(true);
  reader.bindings->brightness().write(0.5);
  reader.bindings->autoPageSpeed().write(9);
  reader.bindings->pageTurnMode().write(ReaderPageTurnMode::curl);
  EXPECT_FALSE(reader.model().pagination().layoutAnchorOffset().has_value());
  // The fallback of -1 tells a missing key from the stored 2, the raw value of curl.
  EXPECT_EQ(defaults().integerValue(Keys::pageTurnMode, -1), 2);
  EXPECT_EQ(defaults().doubleValue(Keys::autoPageSpeed, 0), 9);
}

TEST_F(SettingBindingsTest, ThemeChoicesClearTheBackgroundAndNightTurnsNightModeOn) {
  struct Case {
    const char* what;
    bool night;
    ReaderBackgroundTexture texture;
    ReaderTheme stored;
    ReaderTheme chosen;
    bool nightAfter;
    std::int64_t storedAfter;
    // This can differ from storedAfter: choosing night over a stored paper leaves paper in the
    // key, while the binding reads night because night mode is on.
    ReaderTheme readsAfter;
  };
  using T = ReaderTheme;
  using B = ReaderBackgroundTexture;
  const Case cases[] = {
      {"night over a picture", false, B::bamboo, T::paper, T::night, true, toRaw(T::paper), T::night},
      {"a day theme while night mode is on", true, B::followTheme, T::paper, T::wheat, true, toRaw(T::wheat), T::night},
      {"wheat over a picture", false, B::desert, T::paper, T::wheat, false, toRaw(T::wheat), T::wheat},
  };
  TextReaderModel model(TextReaderInputs{}, defaults());
  const TextReaderSettingBindings bindings(model);
  for (const auto& c : cases) {
    // The three keys are set again for each case because the write changes them: the second case
    // ends with night mode on, and the third needs it off.
    defaults().setBool(Keys::nightMode, c.night);
    defaults().setInteger(Keys::backgroundTexture, toRaw(c.texture));
    defaults().setInteger(Keys::theme, toRaw(c.stored));
    bindings.theme().write(c.chosen);
    EXPECT_EQ(defaults().boolValue(Keys::nightMode, false), c.nightAfter) << c.what;
    // The fallback is 9 so that a removed key would not pass for a stored -1.
    EXPECT_EQ(defaults().integerValue(Keys::backgroundTexture, 9), -1) << c.what;
    EXPECT_EQ(defaults().integerValue(Keys::theme, -9), c.storedAfter) << c.what;
    EXPECT_EQ(bindings.theme()(), c.readsAfter) << c.what;
  }
  // A night picture with night mode off reads as the night theme.
  defaults().setBool(Keys::nightMode, false);
  // The stored theme is still wheat from the last case, so the night read below comes from the
  // picture alone.
  bindings.backgroundTexture().write(B::nightSky);
  EXPECT_EQ(bindings.theme()(), T::night);
  EXPECT_EQ(bindings.backgroundTexture()(), B::nightSky);
  // No texture has the raw value 42; such a value reads as paper and not as followTheme.
  defaults().setInteger(Keys::backgroundTexture, 42);
  EXPECT_EQ(bindings.backgroundTexture()(), B::paper);
}

TEST_F(SettingBindingsTest, TwoPageSpreadsPageByCover) {
  TextReaderModel model(TextReaderInputs{}, defaults());
  const TextReaderSettingBindings bindings(model);
  ReaderSpreadGeometry geometry;
  geometry.viewport = {400, 600};
  geometry.spreadCount = 1;
  model.pagination().setScreenGeometry(geometry);
  EXPECT_TRUE(bindings.allowsAutoPageScroll());
  bindings.autoPageMode().write(ReaderAutoPageMode::scroll);
  EXPECT_EQ(defaults().integerValue(Keys::autoPageMode, -1), 0);
  EXPECT_EQ(bindings.autoPageMode()(), ReaderAutoPageMode::scroll);

  geometry.spreadCount = 2;
  model.pagination().setScreenGeometry(geometry);
  EXPECT_FALSE(bindings.allowsAutoPageScroll());
  // The stored mode is still scroll's 0 from the step above; only the spread count has changed,
  // and the read gives cover.
  EXPECT_EQ(bindings.autoPageMode()(), ReaderAutoPageMode::cover);
  // With two pages a request for scroll is stored as 1 instead of 0, so the write is adjusted as
  // well as the read.
  bindings.autoPageMode().write(ReaderAutoPageMode::scroll);
  EXPECT_EQ(defaults().integerValue(Keys::autoPageMode, -1), 1);
}

TEST_F(SettingBindingsTest, FamilyAndScriptWritesStoreTheirRawValues) {
  TextReaderModel model(TextReaderInputs{}, defaults());
  const TextReaderSettingBindings bindings(model);
  bindings.fontFamily().write(ReaderFontFamily::notoSerifCJK);
  EXPECT_EQ(defaults().stringValue(Keys::fontFamily), "notoSerifCJK");
  EXPECT_EQ(bindings.fontFamily()(), ReaderFontFamily::notoSerifCJK);
  // An unknown family name in the store reads as the system font.
  defaults().setString(Keys::fontFamily, "comic");
  EXPECT_EQ(bindings.fontFamily()(), ReaderFontFamily::system);
  bindings.usesTraditionalChinese().write(true);
  EXPECT_TRUE(defaults().boolValue(Keys::traditionalChinese, false));
}
