/*
 * Drives AdBlockUpdateRun through its three callbacks and the set of ids it is told are
 * downloading. Each request, cancellation and toast is recorded, a request fills the downloading
 * set, and finish() takes ids out again. A run is expected to end once its ids have left the set
 * and the minimum duration has passed, whichever comes later. The tests turn the real main loop,
 * because both the request and the end of a run arrive from it.
 */
#include <gtest/gtest.h>

#include "contentblocking/AdBlockUpdateRun.h"
#include "runtime/MainLoop.h"
#include "support/MainLoopWait.h"

namespace {

using IDs = AdBlockUpdateRun::IDs;
using namespace std::chrono_literals;

// Stands in for the workspace: requested ids join the downloading set and the
// test ends them when it likes.
class UpdateRunTest : public ::testing::Test {
protected:
  // One entry for each call, so a test sees how often the run asked as well as for which ids.
  std::vector<IDs> requested;
  std::vector<IDs> cancelled;
  std::vector<std::string> toasts;
  IDs downloading;
  AdBlockUpdateRun run{{
      [this](const IDs& ids) {
        requested.push_back(ids);
        downloading.insert(ids.begin(), ids.end());
        // Reports back while the run is still inside its own request call, so the run has to
        // accept the new set at that point.
        run.setDownloadingIDs(downloading);
      },
      [this](const IDs& ids) { cancelled.push_back(ids); },
      [this](const std::string& text) { toasts.push_back(text); },
  }};

  void finish(const std::string& id) {
    // The run gets the whole remaining set, not the id that left, and has to work out the progress
    // from that.
    downloading.erase(id);
    run.setDownloadingIDs(downloading);
  }
  static AdBlockSelection selection(IDs ids) { return {true, false, std::move(ids), false}; }
};

TEST_F(UpdateRunTest, NoEnabledSubscriptionShowsAToastOnly) {
  run.startUpdateRun(selection({}));
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_NE(toasts[0], "adBlock.enableSubscriptionFirst"); // a text, not the key
  EXPECT_FALSE(run.isActive());
  testsupport::spinFor(300ms);
  EXPECT_TRUE(requested.empty());
}

TEST_F(UpdateRunTest, QuickDownloadsKeepTheDialogForTheMinimumTime) {
  const auto started = std::chrono::steady_clock::now();
  run.startUpdateRun(selection({"a", "b", "c"}));
  EXPECT_TRUE(run.isActive());
  EXPECT_EQ(run.total(), 3);
  EXPECT_TRUE(requested.empty()); // requested a moment after the dialog opens
  TALVO_WAIT_UNTIL(!requested.empty());
  EXPECT_EQ(requested, std::vector<IDs>{IDs({"a", "b", "c"})});
  finish("a");
  finish("b"); // a failure leaves the set the same way
  EXPECT_EQ(run.finishedCount(), 2);
  finish("c");
  EXPECT_TRUE(run.isActive());
  TALVO_WAIT_UNTIL(!run.isActive());
  EXPECT_GE(std::chrono::steady_clock::now() - started, AdBlockUpdateRun::minimumDuration);
  EXPECT_EQ(run.total(), 0);
}

TEST_F(UpdateRunTest, SlowDownloadsEndTheRunWhenTheLastOneLeaves) {
  run.startUpdateRun(selection({"a"}));
  TALVO_WAIT_UNTIL(!requested.empty());
  // Outlasts the 1.2 s minimum, so from here the open download alone keeps the run active.
  testsupport::spinFor(1500ms);
  EXPECT_TRUE(run.isActive());
  finish("a");
  TALVO_WAIT_UNTIL(!run.isActive());
}

TEST_F(UpdateRunTest, CancelBeforeTheStartRequestsNothing) {
  run.startUpdateRun(selection({"a", "b"}));
  run.cancelUpdateRun();
  EXPECT_EQ(cancelled, std::vector<IDs>{IDs({"a", "b"})});
  EXPECT_FALSE(run.isActive());
  testsupport::spinFor(400ms);
  EXPECT_TRUE(requested.empty());
}

TEST_F(UpdateRunTest, AlreadyDownloadingIdIsNotStartedTwiceAndKeepsTheRunOpen) {
  downloading = {"a"};
  run.setDownloadingIDs(downloading);
  run.startUpdateRun(selection({"a"}));
  TALVO_WAIT_UNTIL(!requested.empty());
  testsupport::spinFor(1400ms);
  EXPECT_TRUE(run.isActive());
  finish("a");
  TALVO_WAIT_UNTIL(!run.isActive());
}

TEST_F(UpdateRunTest, LateEndOfACancelledRunLeavesTheNextRunAlone) {
  run.startUpdateRun(selection({"a"}));
  TALVO_WAIT_UNTIL(!requested.empty());
  finish("a"); // end scheduled for 1.2 s after the start
  run.cancelUpdateRun();
  run.startUpdateRun(selection({"b"}));
  TALVO_WAIT_UNTIL(requested.size() == 2);
  // The first run's end falls due 1.2 s after its start, inside this wait; it must not close the
  // second run, which still has b downloading.
  testsupport::spinFor(1400ms);
  EXPECT_TRUE(run.isActive());
  EXPECT_EQ(run.runIDs(), IDs{"b"});
  finish("b");
  TALVO_WAIT_UNTIL(!run.isActive());
}

} // namespace
