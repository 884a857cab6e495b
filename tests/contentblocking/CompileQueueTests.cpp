/*
 * Checks that the compile queue folds a burst of requests into few compiles and one delivery, and
 * that a destroyed queue stays silent. Results come through signalCompiled, so the tests run the
 * main loop before they look at what arrived.
 */
#include <gtest/gtest.h>

#include "contentblocking/AdBlockRuleCompileQueue.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

AdBlockState withCustomRules(std::string rules) {
  AdBlockState state;
  state.isEnabled = true;
  state.customRules = std::move(rules);
  return state;
}

TEST(CompileQueue, BurstOfChangesCompilesTheLatestOnceMore) {
  testsupport::TempTalvoHome home;
  AdBlockRuleCompileQueue queue;
  std::vector<std::pair<AdBlockRuleCompileQueue::RuleList, bool>> pushes;
  queue.signalCompiled().connect([&](const auto& rules, bool reload) { pushes.emplace_back(rules, reload); });

  queue.request(withCustomRules("||first.net^"), true);
  queue.request(withCustomRules("||second.net^"), false);
  queue.request(withCustomRules("||third.net^"), false);
  TALVO_WAIT_UNTIL(!queue.isCompiling());
  // Keeps the loop running a little longer so that a surplus push would show up in the count
  // below.
  testsupport::spinFor(std::chrono::milliseconds(50));

  ASSERT_EQ(pushes.size(), 1u);
  ASSERT_TRUE(pushes[0].first);
  EXPECT_EQ(*pushes[0].first, AdBlockRuleCompiler::compile(withCustomRules("||third.net^")));
  EXPECT_TRUE(pushes[0].second); // the dropped first request asked for a reload
  // The first request and the third were compiled; the second was replaced while it waited. Only
  // the third's result was pushed.
  EXPECT_EQ(queue.compileCount(), 2u);

  queue.request(AdBlockState{}, false);
  TALVO_WAIT_UNTIL(pushes.size() == 2);
  EXPECT_FALSE(pushes[1].first); // no rules
  EXPECT_FALSE(pushes[1].second);
}

TEST(CompileQueue, DestroyedQueueDeliversNothing) {
  bool delivered = false;
  {
    AdBlockRuleCompileQueue queue;
    queue.signalCompiled().connect([&](const auto&, bool) { delivered = true; });
    // The queue is destroyed right after this request, without waiting for its result.
    queue.request(withCustomRules("||a.net^"), true);
  }
  testsupport::spinFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(delivered);
}

} // namespace
