// The window's one AI browsing task with a scripted task: what the card shows
// at each report, and which task a late report may still touch.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ai/tasks/TalvoBrowserTaskHost.h"
#include "ai/tasks/TalvoCustomTaskInputView.h"

using Status = TalvoBrowserTaskProgress::Status;

namespace {

// A task that keeps its report for the test and counts how often it was stopped.
struct ScriptedTask {
  std::optional<TalvoBrowserTaskReport> report;
  int stops = 0;

  TalvoBrowserTaskHost::Body body() {
    return [this](TalvoBrowserTaskReport given) {
      report = given;
      return [this] { ++stops; };
    };
  }
};

} // namespace

TEST(AITaskHost, ARunningTaskGrowsItsStepsAndEndsDoneOrFailedWithItsTitle) {
  TalvoBrowserTaskHost host;
  int changes = 0;
  host.progressChanged.connect([&] { ++changes; });
  ScriptedTask task;
  host.start("Scripted", "Reading", task.body());
  ASSERT_TRUE(host.progress());
  EXPECT_EQ(*host.progress(), (TalvoBrowserTaskProgress{Status::running, "Scripted", {"Reading"}, std::nullopt}));
  ASSERT_TRUE(task.report);
  task.report->appendStep("Step");
  task.report->appendStep("Step");
  EXPECT_EQ(host.progress()->steps, (std::vector<std::string>{"Reading", "Step", "Step"}));
  task.report->fail("It broke");
  EXPECT_EQ(*host.progress(),
            (TalvoBrowserTaskProgress{Status::failed, "Scripted", {"Reading", "Step", "Step"}, "It broke"}));
  EXPECT_FALSE(host.hasTask());
  // An ended task reports nothing more.
  task.report->appendStep("Late");
  task.report->finish("Late");
  EXPECT_EQ(host.progress()->status, Status::failed);
  EXPECT_EQ(host.progress()->steps.size(), 3U);
  EXPECT_EQ(changes, 4);

  ScriptedTask second;
  host.start("Again", "First", second.body());
  second.report->finish("3 done");
  EXPECT_EQ(*host.progress(), (TalvoBrowserTaskProgress{Status::done, "Again", {"First"}, "3 done"}));
}

TEST(AITaskHost, DismissHidesTheCardWhileTheTaskGoesOnAndCancelStopsIt) {
  TalvoBrowserTaskHost host;
  ScriptedTask task;
  host.start("Scripted", "Reading", task.body());
  host.dismiss();
  EXPECT_FALSE(host.progress());
  EXPECT_TRUE(host.hasTask());
  EXPECT_EQ(task.stops, 0);
  // Steps after the card was closed are dropped; the end still shows, with no steps.
  task.report->appendStep("Unseen");
  EXPECT_FALSE(host.progress());
  task.report->finish("Done anyway");
  ASSERT_TRUE(host.progress());
  EXPECT_EQ(*host.progress(), (TalvoBrowserTaskProgress{Status::done, "Scripted", {}, "Done anyway"}));

  ScriptedTask cancelled;
  host.start("Scripted", "Reading", cancelled.body());
  host.cancel();
  EXPECT_EQ(cancelled.stops, 1);
  EXPECT_FALSE(host.progress());
  EXPECT_FALSE(host.hasTask());
  // The task's own ending by cancellation, or a failure after it, shows nothing.
  cancelled.report->fail("cancelled");
  cancelled.report->cancelled();
  EXPECT_FALSE(host.progress());

  ScriptedTask ownCancel;
  host.start("Scripted", "Reading", ownCancel.body());
  ownCancel.report->cancelled();
  EXPECT_FALSE(host.progress());
  EXPECT_FALSE(host.hasTask());
}

TEST(AITaskHost, ANewStartCancelsTheOldTaskWhoseLateReportsTouchOnlyItsOwnState) {
  TalvoBrowserTaskHost host;
  ScriptedTask first, second;
  host.start("First", "One", first.body());
  host.start("Second", "Two", second.body());
  EXPECT_EQ(first.stops, 1);
  EXPECT_FALSE(first.report->isCurrent());
  // The first task's clean-up after its cancellation must not clear the second's card.
  first.report->cancelled();
  first.report->fail("late");
  first.report->appendStep("late");
  ASSERT_TRUE(host.progress());
  EXPECT_EQ(*host.progress(), (TalvoBrowserTaskProgress{Status::running, "Second", {"Two"}, std::nullopt}));
  EXPECT_TRUE(host.hasTask());
  host.cancel();
  EXPECT_EQ(second.stops, 1);

  // A task that ends inside its own start keeps no handle.
  host.start("Quick", "Only", [](TalvoBrowserTaskReport report) {
    report.finish("at once");
    return std::function<void()>([] { FAIL() << "an ended task is not stopped"; });
  });
  EXPECT_FALSE(host.hasTask());
  EXPECT_EQ(host.progress()->status, Status::done);
  host.cancel();
}

TEST(AITaskHost, ProgressValuesDifferInStepOrderAndInAnAbsentOrEmptyDetail) {
  const TalvoBrowserTaskProgress base{Status::running, "T", {"a", "b"}, std::nullopt};
  auto reordered = base;
  reordered.steps = {"b", "a"};
  auto emptyDetail = base;
  emptyDetail.detail = "";
  EXPECT_NE(base, reordered);
  EXPECT_NE(base, emptyDetail);
  EXPECT_EQ(base, (TalvoBrowserTaskProgress{Status::running, "T", {"a", "b"}, std::nullopt}));
}

TEST(CustomTaskInstruction, WhiteSpaceAndLineBreaksGoFromBothEndsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"  find prices \n", "find prices"},
      {"\t\n first line\nsecond line \r\n", "first line\nsecond line"},
      {" \t\r\n ", ""},
      {"\u3000全角空格\u00a0", "全角空格"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(trimmedTaskInstruction(text), expected) << text;
}
