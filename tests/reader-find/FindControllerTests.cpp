// The controller on the main loop: a burst of typed queries publishes one
// result, for the last; a cancel keeps the last result and publishes nothing
// later; a step publishes a new result even when it finds the same match.
#include <gtest/gtest.h>

#include "reader/find/ReaderFindController.h"
#include "runtime/BackgroundThreads.h"
#include "support/MainLoopWait.h"

namespace {

using reader::ReaderFindController;
using reader::ReaderFindMatch;
using reader::ReaderFindRequest;

ReaderFindRequest request(std::string query, std::optional<ReaderFindMatch> current = std::nullopt) {
  ReaderFindRequest made;
  made.query = std::move(query);
  for (const char* chunk : {"alpha beta", "gamma beta delta"})
    made.chunks.pushShared(std::make_shared<const std::string>(chunk));
  made.currentMatch = current;
  return made;
}

struct Published {
  explicit Published(ReaderFindController& controller) {
    controller.changed.connect([this, &controller] {
      if (controller.result() && (results.empty() || results.back().id != controller.result()->id))
        results.push_back(*controller.result());
    });
  }
  std::vector<reader::ReaderFindResult> results;
};

TEST(FindControllerLoop, TypingBurstSearchesOnlyTheLastQuery) {
  ReaderFindController controller;
  Published published(controller);
  controller.search(request("g"), true);
  controller.search(request("ga"), true);
  controller.search(request("gam"), true);
  EXPECT_TRUE(controller.isSearching());
  TALVO_WAIT_UNTIL(!controller.isSearching());
  // A late timer or worker of the earlier keystrokes would show up here.
  testsupport::spinFor(ReaderFindController::debounceDelay * 2);
  ASSERT_EQ(published.results.size(), 1u);
  EXPECT_EQ(published.results[0].query, "gam");
  EXPECT_EQ(published.results[0].match, (ReaderFindMatch{1, {0, 3}}));
}

TEST(FindControllerLoop, CancelKeepsTheResultAndSilencesTheSearch) {
  ReaderFindController controller;
  Published published(controller);
  controller.search(request("beta"), false);
  TALVO_WAIT_UNTIL(!controller.isSearching());
  ASSERT_TRUE(controller.result().has_value());
  const auto first = *controller.result();

  // Debounced: cancelled before the worker even starts.
  controller.search(request("delta"), true);
  EXPECT_FALSE(controller.result().has_value()); // a new search clears it
  controller.cancel();
  EXPECT_FALSE(controller.isSearching());
  testsupport::spinFor(ReaderFindController::debounceDelay * 2);
  EXPECT_EQ(published.results.size(), 1u);

  // A step to the same place still publishes a new result.
  controller.search(request("beta"), false);
  TALVO_WAIT_UNTIL(!controller.isSearching());
  ASSERT_EQ(published.results.size(), 2u);
  EXPECT_EQ(published.results[1].match, first.match);
  EXPECT_NE(published.results[1].id, first.id);
}

TEST(FindControllerLoop, ControllerGoneBeforeTheWorkerAnswers) {
  auto controller = std::make_unique<ReaderFindController>();
  controller->search(request("delta"), false);
  controller.reset();
  // The worker's answer reaches nobody.
  EXPECT_TRUE(testsupport::runQueuedWork());
  testsupport::spinFor(std::chrono::milliseconds(50));
}

} // namespace

TEST(FindControllerLoop, QuittingCancelsASearchThatThenDeliversNothing) {
  ReaderFindController controller;
  Published published(controller);
  // Long enough that the search is still walking the text when quitting begins.
  ReaderFindRequest made;
  made.query = "needle";
  for (int i = 0; i < 64; ++i) made.chunks.pushShared(std::make_shared<const std::string>(std::string(1 << 20, 'a')));
  controller.search(std::move(made), false);
  EXPECT_GE(runtime::runningBackgroundThreads(), 1u);
  runtime::endBackgroundThreads();
  EXPECT_EQ(runtime::runningBackgroundThreads(), 0u);
  testsupport::spinFor(ReaderFindController::debounceDelay * 2);
  EXPECT_TRUE(published.results.empty());
}
