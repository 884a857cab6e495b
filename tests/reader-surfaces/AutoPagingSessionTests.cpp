// Automatic paging over a real reader model (in-memory books, complete or
// still loading, paginated for a real page size) with a clock the test moves:
// cover turns after the interval of the speed, restarts on speed and mode
// changes, waiting while the book loads, stopping at its end, scroll rows and
// the strip's callbacks, and resuming from the strip's row after a layout change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reader/textreader/TextReaderModel.h"
#include "support/MainLoopWait.h"
#include "support/ManualGestureClock.h"
#include "support/TempTalvoHome.h"

using namespace reader;

namespace {

// Every paragraph names its chunk and its own number, and the text depends on nothing else. So
// chunk 0 of a one-chunk book is the same text as chunk 0 of a three-chunk book, which lets a test
// grow a loading book without changing what was already paginated.
std::string chunkText(int chunk, int paragraphs) {
  std::string text;
  for (int p = 0; p < paragraphs; ++p)
    text += "Chunk " + std::to_string(chunk) + " paragraph " + std::to_string(p) +
            " goes on for a while so that the page fills with several lines of text.\n";
  return text;
}

// Gives each chunk 12 paragraphs and one entry in the inline image list. A test that later hands
// over a longer version must pass the same id both times, since the default draws a new random one
// on each call.
ReaderDocument bookOf(int chunks, bool complete, foundation::UUID id = foundation::UUID::random()) {
  ReaderDocument document;
  document.id = id;
  document.title = "Paging";
  std::vector<std::string> texts;
  for (int c = 0; c < chunks; ++c) texts.push_back(chunkText(c, 12));
  document.chunks = texts;
  document.inlineImagesByChunk.resize(static_cast<std::size_t>(chunks));
  document.isComplete = complete;
  return document;
}

using Position = std::pair<std::int64_t, std::int64_t>;
// Page numbers count from zero within their chunk, so the page after the last one of chunk 0 is
// at(1, 0).
Position at(std::int64_t chunk, std::int64_t page) { return {chunk, page}; }

// The fixture ties a real model to a clock that moves only when a test advances it. A test calls
// open first, then changes settings, then switches paging on. The clock is declared before the
// model and therefore outlives it, so the model can still reach it while being destroyed.
struct PagingReader : ::testing::Test {
  testsupport::TempTalvoHome home;
  testsupport::ManualGestureClock clock;
  std::unique_ptr<TextReaderModel> model;

  // Resets the stored settings before building the model, so a speed or mode chosen before this
  // call is lost. The manual clock goes in before the reader appears, and the page size must be
  // set before pagination can become ready. The default container shows one page at a time. A
  // failed wait returns from this helper only, not from the calling test.
  void open(ReaderDocument document, ReaderSize container = {420, 640}) {
    runtime::UserDefaults::resetStandard();
    TextReaderInputs inputs;
    inputs.source = TextReaderSource::inMemory(std::move(document));
    model = std::make_unique<TextReaderModel>(std::move(inputs), runtime::UserDefaults::standard());
    paging().setClock(clock.clock());
    model->handleAppear();
    model->pagination().setScreenGeometry(model->pagination().spreadLayout().spreadGeometry(container));
    ASSERT_TRUE(testsupport::spinUntil([&] { return model->pagination().paginationReady(); }));
  }
  // The model goes first, so the reset of the settings does not reach a live reader.
  void TearDown() override {
    model.reset();
    runtime::UserDefaults::resetStandard();
  }
  TextReaderAutoPaging& paging() { return model->autoPageSession(); }
  runtime::UserDefaults& defaults() { return runtime::UserDefaults::standard(); }
  // Goes through the stored setting, not a call on the session. The queued work is run here
  // because the model's answer to a changed setting is checked by the tests straight afterwards.
  void setSpeed(double speed) {
    defaults().setDouble(TextReaderSettingKeys::autoPageSpeed, speed);
    testsupport::runQueuedWork();
  }
  void setMode(ReaderAutoPageMode mode) {
    defaults().setInteger(TextReaderSettingKeys::autoPageMode, toRaw(mode));
    testsupport::runQueuedWork();
  }
  Position position() const {
    return {model->pagination().currentChunkIndex(), model->pagination().currentPageIndex()};
  }
  // Turns by hand to the last page of the loaded text.
  void goToEnd() {
    while (model->pageTurning().turnPage(true)) {}
  }
};

} // namespace

TEST_F(PagingReader, CoverTurnsOneSpreadAfterTheIntervalOfTheSpeed) {
  open(bookOf(3, true));
  model->overlays().setAutoPaging(true);
  ASSERT_TRUE(paging().coverStartedAt().has_value());
  EXPECT_DOUBLE_EQ(*paging().coverStartedAt(), clock.now);
  EXPECT_DOUBLE_EQ(paging().coverDuration(), 11.0) << "speed 5, the default";
  clock.advance(10.9);
  EXPECT_EQ(position(), at(0, 0));
  // The clock stands 10.9 s into the interval, so this is the 11.0 s mark. The next advance
  // overshoots to 11.1 s, and the check on the new start time then tells an interval counted from
  // the turn apart from one counted from the end of the advance.
  const double turnAt = clock.now + 0.1;
  clock.advance(0.2);
  EXPECT_EQ(position(), at(0, 1));
  ASSERT_TRUE(paging().coverStartedAt().has_value()) << "the next interval began after the drawn turn";
  EXPECT_NEAR(*paging().coverStartedAt(), turnAt, 1e-3);
  EXPECT_TRUE(model->overlays().isAutoPaging());
}

TEST_F(PagingReader, SpeedChangesRestartTheIntervalAndBadStoredSpeedsReadAsTheNearestEnd) {
  open(bookOf(3, true));
  model->overlays().setAutoPaging(true);
  clock.advance(8);
  // Speeds above 16 give the same 3.125 s as 16, and a stored NaN gives the same 15.8 s as 0. That
  // slowest case comes last on purpose, because the checks after the loop rely on its length.
  const std::pair<double, double> cases[] = {
      {10, 5.0}, {16, 3.125}, {20, 3.125}, {0, 15.8}, {std::numeric_limits<double>::quiet_NaN(), 15.8}};
  for (const auto& [speed, interval] : cases) {
    setSpeed(speed);
    ASSERT_TRUE(paging().coverStartedAt().has_value()) << speed;
    EXPECT_DOUBLE_EQ(*paging().coverStartedAt(), clock.now) << speed;
    EXPECT_DOUBLE_EQ(paging().coverDuration(), interval) << speed;
  }
  // Only the newest interval turns: the replaced waits find a newer run.
  clock.advance(15.7);
  // The replaced waits of 11, 5 and 3.125 s would all have ended within these 15.7 s, so a single
  // one still in force would show as a turned page. The 0.2 s that follow pass the 15.8 s mark.
  EXPECT_EQ(position(), at(0, 0));
  clock.advance(0.2);
  EXPECT_EQ(position(), at(0, 1));
}

TEST_F(PagingReader, CoverPagesToTheEndOfACompleteBookAndSwitchesItselfOff) {
  open(bookOf(2, true));
  setSpeed(16);
  model->overlays().setAutoPaging(true);
  // Speed 16 turns every 3.125 s, so each step of 3.2 s is long enough for a turn. The limit of 60
  // steps keeps the test finite if paging never switches itself off.
  for (int i = 0; i < 60 && model->overlays().isAutoPaging(); ++i) clock.advance(3.2);
  EXPECT_FALSE(model->overlays().isAutoPaging());
  EXPECT_EQ(model->pagination().currentChunkIndex(), 1);
  EXPECT_EQ(model->pagination().currentPageIndex(),
            static_cast<std::int64_t>(model->pagination().currentPages().size()) - 1);
  EXPECT_FALSE(paging().coverStartedAt().has_value());
  EXPECT_EQ(clock.pendingTimers(), 0u) << "nothing keeps running after the end";
}

TEST_F(PagingReader, AtTheLastLoadedPageOfALoadingBookCoverWaitsForMoreText) {
  const auto id = foundation::UUID::random();
  // The single chunk is marked incomplete, so its last page is not the end of the book. The id is
  // kept so that the longer document applied below counts as the same book.
  open(bookOf(1, false, id));
  goToEnd();
  const auto lastLoaded = position();
  model->overlays().setAutoPaging(true);
  clock.advance(30);
  EXPECT_TRUE(model->overlays().isAutoPaging()) << "the book may still grow";
  EXPECT_FALSE(paging().coverStartedAt().has_value()) << "no interval without a page to turn to";
  EXPECT_EQ(position(), lastLoaded);
  model->loading().applyDocument(bookOf(2, true, id));
  // Gives the waiting session a moment to notice the new text and begin an interval. That interval
  // starts no later than the end of this step, so the 11.1 s below cover its full 11 s and the
  // turn lands on the first page of the new chunk.
  clock.advance(0.2);
  ASSERT_TRUE(paging().coverStartedAt().has_value());
  clock.advance(11.1);
  EXPECT_EQ(position(), at(1, 0));
}

TEST_F(PagingReader, StartingOnTheLastSpreadOfACompleteBookStopsInEitherMode) {
  for (const auto mode : {ReaderAutoPageMode::cover, ReaderAutoPageMode::scroll}) {
    open(bookOf(1, true));
    // Must follow open, which resets the stored settings on each pass of the loop.
    setMode(mode);
    goToEnd();
    model->overlays().setAutoPaging(true);
    clock.advance(1);
    EXPECT_FALSE(model->overlays().isAutoPaging()) << toRaw(mode);
  }
}

TEST_F(PagingReader, SwitchingToScrollDuringAnIntervalTurnsNothingAndPreparesRows) {
  open(bookOf(3, true));
  model->overlays().setAutoPaging(true);
  clock.advance(5);
  const auto session = paging().scrollSessionID();
  setMode(ReaderAutoPageMode::scroll);
  EXPECT_GT(paging().scrollSessionID(), session);
  ASSERT_GE(paging().scrollItems().size(), 2u);
  // The rows start at the page being read, which is still the first one because no interval had
  // ended.
  EXPECT_EQ(paging().scrollItems().front().target.pageIndex, 0);
  EXPECT_FALSE(paging().coverStartedAt().has_value());
  // The cover interval was 5 s old at the switch and would have ended 6 s later, well inside these
  // 20 s.
  clock.advance(20);
  EXPECT_EQ(position(), at(0, 0)) << "the old interval's wake-up is ignored";
}

TEST_F(PagingReader, ScrollCallbacksOfAnOldSessionAreIgnoredAndTheEndOfTheBookStops) {
  open(bookOf(2, true));
  setMode(ReaderAutoPageMode::scroll);
  model->overlays().setAutoPaging(true);
  const auto session = paging().scrollSessionID();
  const auto rows = paging().scrollItems();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_FALSE(paging().scrollHasMore()) << "a small complete book fits in the first rows";
  // Both calls carry the number of an earlier session. Accepted, the first would move the strip to
  // row 1 and the second would switch paging off, so the three checks below cover both.
  paging().autoScrollDidShowItem(1, session - 1);
  paging().autoScrollReachedEnd(session - 1);
  ASSERT_TRUE(paging().scrollPosition().target.has_value()) << "a session starts at the current page";
  EXPECT_EQ(*paging().scrollPosition().target, rows[0].target);
  EXPECT_TRUE(model->overlays().isAutoPaging());
  paging().autoScrollDidShowItem(static_cast<std::int64_t>(rows.size()) + 3, session);
  EXPECT_EQ(paging().scrollPosition().target->pageIndex, 0) << "an index outside the rows changes nothing";
  paging().autoScrollDidShowItem(1, session);
  EXPECT_EQ(*paging().scrollPosition().target, rows[1].target);
  // With no more rows to come and the book complete, reaching the end switches paging off. Until
  // then the row on screen is held only in the scroll position; stopping writes it to the
  // pagination, here row 1.
  paging().autoScrollReachedEnd(session);
  EXPECT_FALSE(model->overlays().isAutoPaging());
  EXPECT_EQ(position(), at(rows[1].target.chunkIndex, rows[1].target.pageIndex))
      << "stopping makes the row on screen the reading position";
}

TEST_F(PagingReader, ScrollAsksForRowsAgainWhileTheBookLoads) {
  const auto id = foundation::UUID::random();
  open(bookOf(1, false, id));
  setMode(ReaderAutoPageMode::scroll);
  model->overlays().setAutoPaging(true);
  const auto session = paging().scrollSessionID();
  const auto count = paging().scrollItems().size();
  ASSERT_GE(count, 2u);
  EXPECT_TRUE(paging().scrollHasMore());
  // There are no further pages yet, but the book is incomplete, so the end of the strip neither
  // stops paging nor clears the flag for more rows.
  paging().autoScrollReachedEnd(session);
  EXPECT_TRUE(model->overlays().isAutoPaging());
  EXPECT_TRUE(paging().scrollHasMore());
  model->loading().applyDocument(bookOf(3, true, id));
  paging().autoScrollReachedEnd(session);
  EXPECT_GT(paging().scrollItems().size(), count);
  // The index count is the first appended row. It must be page 0 of chunk 1, directly after the
  // last row of chunk 0, with nothing skipped or repeated.
  EXPECT_EQ(paging().scrollItems()[count].target, (ReaderPageTarget{1, 0, model->pagination().pages(1)}));
  EXPECT_FALSE(paging().scrollHasMore());
}

TEST_F(PagingReader, ALongBookAppendsThirtyTwoRowsPerRequest) {
  open(bookOf(40, true));
  setMode(ReaderAutoPageMode::scroll);
  model->overlays().setAutoPaging(true);
  ASSERT_EQ(paging().scrollItems().size(), 48u);
  EXPECT_TRUE(paging().scrollHasMore());
  const auto last = paging().scrollItems().back().target;
  paging().autoScrollRequestMore(paging().scrollSessionID());
  // The first batch holds 48 rows and one request adds 32, which makes 80. Index 48 is therefore
  // the first row of the second batch, and it is compared with the last row of the first.
  ASSERT_EQ(paging().scrollItems().size(), 80u);
  const auto& next = paging().scrollItems()[48].target;
  EXPECT_TRUE(next.chunkIndex > last.chunkIndex || next.pageIndex == last.pageIndex + 1) << "rows follow on";
  // A session number that is too high is refused as well: the number must match the current
  // session exactly.
  paging().autoScrollRequestMore(paging().scrollSessionID() + 1);
  EXPECT_EQ(paging().scrollItems().size(), 80u);
}

TEST_F(PagingReader, TheReaderGoingAwayKeepsTheRowOnScreenAndEndsTheTask) {
  open(bookOf(3, true));
  setMode(ReaderAutoPageMode::scroll);
  model->overlays().setAutoPaging(true);
  const auto row = paging().scrollItems().at(3).target;
  paging().autoScrollDidShowItem(3, paging().scrollSessionID());
  // Ending with the reader stores the reported row 3 as the reading position before the task
  // stops.
  paging().endWithReader();
  EXPECT_EQ(position(), at(row.chunkIndex, row.pageIndex));
  EXPECT_FALSE(paging().isRunning());

  setMode(ReaderAutoPageMode::cover);
  paging().restartAutoPaging(true);
  const auto before = position();
  paging().endWithReader();
  // The default interval is 11 s, so a cover wait that outlived the reader would have turned a
  // page by now.
  clock.advance(30);
  EXPECT_EQ(position(), before) << "no turn after the reader went";
}

TEST_F(PagingReader, ALayoutChangeWhileScrollingResumesFromTheRowOnScreen) {
  open(bookOf(3, true));
  setMode(ReaderAutoPageMode::scroll);
  model->overlays().setAutoPaging(true);
  const auto session = paging().scrollSessionID();
  const auto row = paging().scrollItems().at(2).target;
  paging().autoScrollDidShowItem(2, session);
  // Preparing stores the row on screen as the reading position, drops the rows and moves to a new
  // session number, so late reports from the old strip no longer count. It returns true when there
  // is paging to resume; the restart then builds its rows from the stored position.
  EXPECT_TRUE(paging().prepareForLayoutChange(1));
  EXPECT_EQ(position(), at(row.chunkIndex, row.pageIndex));
  EXPECT_TRUE(paging().scrollItems().empty());
  EXPECT_GT(paging().scrollSessionID(), session);
  paging().restartAutoPaging(false);
  ASSERT_FALSE(paging().scrollItems().empty());
  EXPECT_EQ(paging().scrollItems().front().target.pageIndex, row.pageIndex);
  EXPECT_EQ(paging().scrollItems().front().target.chunkIndex, row.chunkIndex);

  paging().restartAutoPaging(true);
  model->overlays().setAutoPaging(false);
  EXPECT_FALSE(paging().prepareForLayoutChange(1)) << "nothing to resume while paging is off";
}

TEST_F(PagingReader, TwoPagesSideBySideRunCoverWhateverModeIsStored) {
  // This container is wide enough for two pages, where the default one shows a single page. Scroll
  // stays stored, but the effective mode is cover, and a turn moves the page index by two, from 0
  // to 2.
  open(bookOf(3, true), {1280, 800});
  ASSERT_EQ(model->pagination().paginationSpreadCount(), 2);
  setMode(ReaderAutoPageMode::scroll);
  EXPECT_EQ(paging().effectiveMode(), ReaderAutoPageMode::cover);
  model->overlays().setAutoPaging(true);
  EXPECT_TRUE(paging().scrollItems().empty());
  clock.advance(11.1);
  EXPECT_EQ(position(), at(0, 2)) << "one two-page spread";
}

TEST_F(PagingReader, CoverTurnsWaitForAPendingCurlAndEndWithTheReader) {
  open(bookOf(3, true));
  bool curling = true;
  // The session asks this callback whether a curl is pending. It captures a local variable by
  // reference, while the fixture's model would outlive the test body, so the model has to be
  // destroyed before the body ends.
  paging().setCurlCommandPending([&] { return curling; });
  model->overlays().setAutoPaging(true);
  clock.advance(30);
  EXPECT_EQ(position(), at(0, 0));
  EXPECT_TRUE(model->overlays().isAutoPaging());
  curling = false;
  clock.advance(11.5);
  EXPECT_EQ(position(), at(0, 1));
  model.reset();
  // The clock belongs to the fixture and is still alive here, so waits left behind by the model
  // would fire into freed memory. Getting past this line is the whole check.
  clock.advance(30); // the model's pending waits must not run
  SUCCEED();
}
