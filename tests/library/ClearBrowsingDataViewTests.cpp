// The clear-data sheet through its widgets: selection, the request it hands
// over, the progress and notice timing on a manual clock, closing while a run
// goes on, and the redirect-blocking switch on a real rule store.
#include "library/ClearBrowsingDataView.h"

#include "language/AppLanguage.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "web/redirect/ExternalRedirectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace std::chrono_literals;
using testsupport::findWidget;

// Time moves only when the test says so; due timers then run in order.
struct ManualClock {
  // Starts at zero and is changed only by advance(), so no test depends on real time.
  std::chrono::steady_clock::time_point time{};
  struct Timer {
    std::chrono::steady_clock::time_point due;
    std::function<void()> callback;
  };
  std::vector<Timer> timers;

  // Both functions hold a pointer to this clock, so it must outlive the sheet that uses them.
  ClearingClock clock() {
    return ClearingClock{
        .now = [this] { return time; },
        .after =
            [this](std::chrono::milliseconds delay, std::function<void()> callback) {
              // The due time counts from the manual now. The handle returned is empty and not tied
              // to this entry, so dropping or resetting it doesn't remove the timer. A sheet
              // therefore has to cope with old timers that still fire.
              timers.push_back({time + delay, std::move(callback)});
              return runtime::SourceHandle();
            },
    };
  }
  // Runs every timer due within the step, the earliest first, and then sets the clock to the end
  // of the step. Timers due at the same moment run in the order they were added, as min_element
  // returns the first of equals. The search starts again each round, so a timer added by a
  // callback runs in the same step if it is due.
  void advance(std::chrono::nanoseconds by) {
    const auto until = time + by;
    for (;;) {
      auto next =
          std::min_element(timers.begin(), timers.end(), [](const auto& a, const auto& b) { return a.due < b.due; });
      if (next == timers.end() || next->due > until) break;
      // The callback sees its own due time as now, so a delay it asks for counts from there and
      // not from the end of the step.
      time = next->due;
      // Taken out and erased before the call, because the callback may add a timer, and that could
      // invalidate the iterator.
      auto callback = std::move(next->callback);
      timers.erase(next);
      callback();
    }
    time = until;
  }
};

// One request the sheet handed over, kept with its completion so that the test can answer when it
// likes, twice, or after the sheet is gone.
struct Clearing {
  ClearBrowsingDataRequest request;
  ClearBrowsingDataCompletion completion;
};

// The sheet is declared last and so destroyed first, before the window, the clock and the redirect
// manager it refers to.
struct SheetTest : ::testing::Test {
  std::filesystem::path rulesFile;
  std::unique_ptr<ExternalRedirectManager> redirects;
  ManualClock clock;
  std::vector<Clearing> clearings;
  int dismissals = 0;
  Gtk::Window window;
  std::unique_ptr<ClearBrowsingDataView> sheet;

  void SetUp() override {
    // Static, so it counts across the tests of this process and each one gets its own rules file.
    static int counter = 0;
    rulesFile = std::filesystem::path(g_getenv("TALVO_HOME")) / ("rules-" + std::to_string(++counter) + ".json");
    redirects = std::make_unique<ExternalRedirectManager>(
        ledrum::ExternalRedirectRuleStore(rulesFile),
        [](const std::string&, std::function<void(bool)> done) { done(false); });
    window.set_default_size(800, 760);
  }
  void TearDown() override {
    // The window lets go of the sheet before the sheet is destroyed.
    window.unset_child();
    sheet.reset();
  }
  void open(std::optional<std::string> host, std::optional<std::string> url = std::nullopt) {
    // May be called several times in a test. The old sheet has to leave the window first, since
    // the assignment below destroys it.
    window.unset_child();
    sheet = std::make_unique<ClearBrowsingDataView>(
        host, url, *redirects,
        ClearBrowsingDataActions{
            .clear =
                [this](const ClearBrowsingDataRequest& request, ClearBrowsingDataCompletion completion) {
                  // Only records the request. Nothing is cleared, and the run lasts until the test
                  // calls the completion.
                  clearings.push_back({request, completion});
                },
            .dismiss = [this] { ++dismissals; },
        },
        palvik::ColorScheme::light, clock.clock());
    window.set_child(*sheet);
    window.present();
  }
  Gtk::Widget& widget(const char* name) {
    auto* found = findWidget(*sheet, name);
    // Throws with the name, so a missing widget fails the test with a clear reason and callers can
    // use the reference unchecked.
    if (!found) throw std::runtime_error(std::string("no widget ") + name);
    return *found;
  }
  // A press on a control: what a click on it does.
  void press(const char* name) { g_signal_emit_by_name(widget(name).gobj(), "clicked"); }
  bool progressShown() { return widget("clearData.progress").get_visible(); }
  bool noticeShown() { return widget("clearData.notice").get_visible(); }
  std::string noticeText() { return dynamic_cast<Gtk::Label&>(widget("clearData.notice")).get_text(); }
};

TEST_F(SheetTest, OpensWithOnlyTheCacheSelectedAndAGreyedClearWhenNothingIs) {
  open(std::nullopt);
  EXPECT_EQ(sheet->selection(), std::set{TalvoClearDataType::cache});
  EXPECT_TRUE(widget("clearData.clear").get_sensitive());
  EXPECT_FALSE(widget("clearData.clear").has_css_class("talvo-clear-inactive"));
  // All sites: no current-site card, the general cache text.
  EXPECT_EQ(findWidget(*sheet, "clearData.currentSite"), nullptr);
  EXPECT_FALSE(progressShown());
  EXPECT_FALSE(noticeShown());

  press("clearData.cache");
  EXPECT_TRUE(sheet->selection().empty());
  EXPECT_FALSE(widget("clearData.clear").get_sensitive());
  EXPECT_TRUE(widget("clearData.clear").has_css_class("talvo-clear-inactive"));
  // Called directly, past the greyed button, to show that the sheet itself refuses an empty
  // selection.
  sheet->startClearing();
  EXPECT_TRUE(clearings.empty()) << "nothing selected, nothing requested";

  press("clearData.history");
  press("clearData.siteData");
  // History and downloads (with their files) are asked about first; Cancel clears nothing.
  press("clearData.clear");
  ASSERT_NE(sheet->confirmation().alertForTesting(), nullptr);
  EXPECT_EQ(sheet->confirmation().alertForTesting()->property_text().get_value().raw(),
            AppLanguage::localized("clear.confirmHistory.title"));
  EXPECT_EQ(sheet->confirmation().alertForTesting()->property_secondary_text().get_value().raw(),
            AppLanguage::localized("clear.confirmHistory.message"));
  // The alert is taken down from the main loop, so its disappearance has to be waited for before
  // the empty list means anything.
  sheet->confirmation().alertForTesting()->response(Gtk::ResponseType::CANCEL);
  EXPECT_TRUE(testsupport::spinUntil([&] { return sheet->confirmation().alertForTesting() == nullptr; }));
  EXPECT_TRUE(clearings.empty());
  EXPECT_FALSE(sheet->isClearing());
  press("clearData.clear");
  ASSERT_NE(sheet->confirmation().alertForTesting(), nullptr);
  sheet->confirmation().alertForTesting()->response(Gtk::ResponseType::ACCEPT);
  EXPECT_TRUE(testsupport::spinUntil([&] { return !clearings.empty(); }));
  // Exactly one: the cancelled press left no request behind that the second answer could set off.
  ASSERT_EQ(clearings.size(), 1u);
  EXPECT_EQ(clearings[0].request.scope, ClearBrowsingDataScope::allSites);
  // The cache was switched off at the start of the test, so only the two later choices are in the
  // request.
  EXPECT_FALSE(clearings[0].request.clearsCache);
  EXPECT_TRUE(clearings[0].request.clearsSiteData);
  EXPECT_TRUE(clearings[0].request.clearsHistory && clearings[0].request.clearsDownloads);
}

TEST_F(SheetTest, OneSiteShowsItsHostAndAsksForItsCacheWithItsData) {
  open(std::string("example.com"), std::string(""));
  ASSERT_NE(findWidget(*sheet, "clearData.currentSite"), nullptr);
  EXPECT_EQ(dynamic_cast<Gtk::Label&>(widget("clearData.host")).get_text(), "example.com");
  EXPECT_EQ(findWidget(*sheet, "clearData.url"), nullptr) << "an empty address is not shown";
  press("clearData.clear");
  // The request is there right after the press. Without history in the selection there is no
  // question to answer first.
  ASSERT_EQ(clearings.size(), 1u);
  EXPECT_EQ(clearings[0].request.scope, ClearBrowsingDataScope::currentSite);
  // Only the preselected cache was chosen. The site's data comes along because the host makes this
  // a one-site request.
  EXPECT_TRUE(clearings[0].request.clearsCache && clearings[0].request.clearsSiteData);
  EXPECT_FALSE(clearings[0].request.clearsHistory);
}

// On a short window the list scrolls, and no row, the last one included, lies under the Clear button.
TEST_F(SheetTest, TheListEndsAboveTheClearButton) {
  // Set before the sheet is opened, so the window is first shown at this height.
  window.set_default_size(800, 420);
  open(std::nullopt);
  auto& list = dynamic_cast<Gtk::ScrolledWindow&>(widget("clearData.content"));
  // Widgets have no size until the first layout, and the comparisons below would pass on zeros.
  TALVO_WAIT_UNTIL(list.get_height() > 0 && widget("clearData.clear").get_height() > 0);
  auto adjustment = list.get_vadjustment();
  EXPECT_GT(adjustment->get_upper(), adjustment->get_page_size()) << "the short window makes the list scroll";
  graphene_rect_t shown, button;
  // Both rectangles are measured relative to the sheet, so their edges can be compared directly.
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(list.gobj()), GTK_WIDGET(sheet->gobj()), &shown));
  ASSERT_TRUE(gtk_widget_compute_bounds(widget("clearData.clear").gobj(), GTK_WIDGET(sheet->gobj()), &button));
  EXPECT_LE(shown.origin.y + shown.size.height, button.origin.y);
  // Scrolled to its end, the last row is in full view.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  // The new scroll position moves the rows only with the next layout, so a frame has to pass
  // before they are measured.
  testsupport::waitForPaintedFrame(window);
  graphene_rect_t last;
  // Measured relative to the list this time, so the row's lower edge is compared with the list's
  // height alone.
  ASSERT_TRUE(gtk_widget_compute_bounds(widget("clearData.redirectBlocking").gobj(), GTK_WIDGET(list.gobj()), &last));
  EXPECT_LE(last.origin.y + last.size.height, shown.size.height);
}

TEST_F(SheetTest, ProgressLastsAtLeastTheMinimumThenTheNoticeItsOwnTime) {
  struct Case {
    std::chrono::milliseconds answerAfter;
    ClearBrowsingDataResult result;
    // The later of the answer and the 900 ms minimum: an answer after 200 ms still ends at 900,
    // one after 3000 ms ends at 3000.
    std::chrono::milliseconds progressEndsAt; // after the press
    const char* noticeKey;
  };
  const Case cases[] = {
      {0ms, ClearBrowsingDataResult::completed, 900ms, "clear.complete"},
      {200ms, ClearBrowsingDataResult::completed, 900ms, "clear.complete"},
      {3000ms, ClearBrowsingDataResult::completed, 3000ms, "clear.complete"},
      {200ms, ClearBrowsingDataResult::failed, 900ms, "clear.failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answerAfter.count());
    clearings.clear();
    open(std::nullopt);
    // The clock runs on from case to case, so times are measured from this press and not from
    // zero.
    const auto pressedAt = clock.time;
    press("clearData.clear");
    ASSERT_EQ(clearings.size(), 1u);
    EXPECT_TRUE(sheet->isClearing());
    EXPECT_TRUE(progressShown());
    clock.advance(c.answerAfter);
    EXPECT_TRUE(clearings[0].completion(c.result)) << "the shown sheet takes the news";
    // Goes to 1 ms before the end. For an answer after 200 ms the step is 900 - 200 - 1 = 699. For
    // one after 3000 ms it is -1, which puts the clock back to 2999 ms, and the next step then
    // reaches the timer due at 3000.
    clock.advance(c.progressEndsAt - (clock.time - pressedAt) - 1ms);
    EXPECT_TRUE(progressShown());
    clock.advance(1ms);
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(noticeText(), AppLanguage::localized(c.noticeKey));
    // The notice has its own 1400 ms from the end of the progress: still there after 1399, gone
    // one later.
    clock.advance(1399ms);
    EXPECT_TRUE(noticeShown());
    clock.advance(1ms);
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(sheet->selection(), std::set{TalvoClearDataType::cache}) << "the selection stays";
    EXPECT_TRUE(widget("clearData.clear").get_sensitive()) << "the same clearing can run again";
  }
}

TEST_F(SheetTest, WhileClearingOnlyClosingActs) {
  open(std::nullopt);
  press("clearData.clear");
  ASSERT_TRUE(sheet->isClearing());
  EXPECT_FALSE(widget("clearData.clear").get_sensitive());
  EXPECT_FALSE(widget("clearData.content").get_can_target()) << "the content takes no presses";
  // Presses that still reach the controls change nothing.
  press("clearData.history");
  // Emitting the signal skips the sensitivity and targeting that would stop a real click, so the
  // handlers themselves have to ignore it during a run.
  press("clearData.redirectBlocking");
  press("clearData.clear");
  EXPECT_EQ(sheet->selection(), std::set{TalvoClearDataType::cache});
  EXPECT_FALSE(redirects->blocksAllSites());
  EXPECT_EQ(clearings.size(), 1u);
  EXPECT_TRUE(widget("clearData.close").get_sensitive());
  press("clearData.close");
  EXPECT_EQ(dismissals, 1);

  // The sheet goes; the run's completion later finds nobody, and says so.
  auto completion = clearings[0].completion;
  window.unset_child();
  sheet.reset();
  // The completion outlives the sheet and must not touch it. False tells the caller that the
  // result was shown to nobody.
  EXPECT_FALSE(completion(ClearBrowsingDataResult::failed));
}

TEST_F(SheetTest, AnOlderNoticeTimerNeverHidesANewerRunsNotice) {
  open(std::nullopt);
  press("clearData.clear");
  clearings[0].completion(ClearBrowsingDataResult::completed);
  // The first notice appears at 900 ms, and its timer is due at 900 + 1400 = 2300 ms.
  clock.advance(900ms);
  ASSERT_TRUE(noticeShown());
  clock.advance(1000ms);
  press("clearData.clear"); // during the notice: a new run hides it at once
  EXPECT_FALSE(noticeShown());
  ASSERT_EQ(clearings.size(), 2u);
  // Answered at 1900 ms, in the moment the second run starts, so its progress stays for the full
  // minimum until 2800 ms.
  clearings[1].completion(ClearBrowsingDataResult::failed);
  // A late second answer of the first run changes nothing.
  clearings[0].completion(ClearBrowsingDataResult::completed);
  // Goes from 1900 to 2800 ms. The first notice's timer fires within this step, at 2300, while the
  // second run's progress is up.
  clock.advance(900ms);
  ASSERT_TRUE(noticeShown());
  EXPECT_EQ(noticeText(), AppLanguage::localized("clear.failed"));
  clock.advance(1000ms); // the first run's notice would have ended here
  EXPECT_TRUE(noticeShown());
  // The second notice began at 2800 ms, and 1000 + 400 later its own 1400 ms are over.
  clock.advance(400ms);
  EXPECT_FALSE(noticeShown());
}

TEST_F(SheetTest, RedirectSwitchActsAtOnceForTheSiteOrForAllSites) {
  // For one site, the global switch shows through until the site says otherwise.
  redirects->setBlocksAllSites(true);
  open(std::string("Example.com"));
  EXPECT_TRUE(sheet->isRowOn(ClearDataRow::redirectBlocking));
  // Turns blocking off for this site only: the site gets an exception while the global switch
  // stays on for the others. The host was given with a capital letter and is checked in lower
  // case, so case must not matter.
  press("clearData.redirectBlocking");
  EXPECT_FALSE(sheet->isRowOn(ClearDataRow::redirectBlocking));
  EXPECT_FALSE(redirects->isBlocked("example.com"));
  EXPECT_TRUE(redirects->blocksAllSites());
  EXPECT_TRUE(redirects->isBlocked("other.org"));
  EXPECT_TRUE(clearings.empty()) << "no clearing needed";
  // Saved at once: a manager over the same file sees it.
  ExternalRedirectManager reread(ledrum::ExternalRedirectRuleStore(rulesFile), {});
  // The new manager has only the file to go by, so the exception must already have been written.
  EXPECT_FALSE(reread.isBlocked("example.com"));

  // For all sites: the global switch; turning it off ends single-site blocks too.
  redirects->setBlocksAllSites(false);
  redirects->setBlocked(true, "blocked.example");
  open(std::nullopt);
  // Without a host the row shows the global switch alone, so it is off although one site is
  // blocked.
  EXPECT_FALSE(sheet->isRowOn(ClearDataRow::redirectBlocking));
  press("clearData.redirectBlocking");
  EXPECT_TRUE(redirects->blocksAllSites());
  EXPECT_TRUE(sheet->isRowOn(ClearDataRow::redirectBlocking));
  // The second press turns the global switch off again and also drops the block set for the single
  // site.
  press("clearData.redirectBlocking");
  EXPECT_FALSE(redirects->blocksAllSites());
  EXPECT_FALSE(redirects->isBlocked("blocked.example"));

  // A blank host changes nothing.
  const auto rulesBefore = redirects->state().rules;
  // Spaces are a host that names no site. They must not be taken for "all sites", or the press
  // would turn on the global switch.
  open(std::string("  "));
  press("clearData.redirectBlocking");
  EXPECT_FALSE(redirects->blocksAllSites());
  EXPECT_EQ(redirects->state().rules, rulesBefore);
}

} // namespace
