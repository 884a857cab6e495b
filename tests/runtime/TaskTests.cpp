#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/BackgroundWork.h"
#include "runtime/MainLoop.h"
#include "runtime/Task.h"
#include "support/MainLoopWait.h"

using namespace runtime;
using namespace std::chrono_literals;

TEST(MainLoop, TimersRunOnTheLoopAndStopWithTheirHandle) {
  int once = 0;
  int ticks = 0;
  int cancelled = 0;
  auto single = runAfter(1ms, [&] { ++once; });
  auto repeating = runEvery(1ms, [&] { return ++ticks < 3; });
  auto dropped = runAfter(1ms, [&] { ++cancelled; });
  dropped.cancel();
  {
    auto scoped = runWhenIdle([&] { ++cancelled; });
  }

  TALVO_WAIT_UNTIL(once == 1 && ticks == 3);
  testsupport::spinFor(20ms);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(cancelled, 0);
  EXPECT_FALSE(single.isActive());
  EXPECT_FALSE(repeating.isActive());
}

TEST(MainLoop, GroupedSourcesRunIndependentlyAndStopWithTheGroup) {
  std::vector<int> ran;
  {
    SourceGroup group;
    group.add(runAfter(1ms, [&] { ran.push_back(1); }));
    group.add(runAfter(5ms, [&] { ran.push_back(2); }));
    TALVO_WAIT_UNTIL(ran.size() == 2);
    EXPECT_TRUE(group.isEmpty());
    // A later source does not replace or extend an earlier one.
    group.add(runAfter(1ms, [&] { ran.push_back(3); }));
    group.add(runAfter(1h, [&] { ran.push_back(4); }));
    TALVO_WAIT_UNTIL(ran.size() == 3);
    EXPECT_FALSE(group.isEmpty());
    group.add(runAfter(1h, [&] { ran.push_back(5); }));
  }
  testsupport::spinFor(20ms);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(MainLoop, DeleteWhenIdleWaitsForTheRunningHandler) {
  struct Probe {
    bool* deleted;
    ~Probe() { *deleted = true; }
  };
  bool deleted = false;
  auto* probe = new Probe{&deleted};
  deleteWhenIdle(probe);
  EXPECT_FALSE(deleted);
  TALVO_WAIT_UNTIL(deleted);
}

TEST(MainLoop, PostFromAWorkerThreadRunsOnTheMainThread) {
  GThread* mainThread = g_thread_self();
  GThread* ranOn = nullptr;
  std::thread worker([&] { postToMainLoop([&] { ranOn = g_thread_self(); }); });
  worker.join();
  TALVO_WAIT_UNTIL(ranOn != nullptr);
  EXPECT_EQ(ranOn, mainThread);
}

TEST(MainLoop, AnExceptionFromACallbackIsLoggedAndTheLoopGoesOn) {
  // Thrown through GLib's C frames, these would end the program; each is logged.
  int after = 0;
  int repeated = 0;
  bool delivered = false;
  auto once = runAfter(1ms, [] { throw std::runtime_error("from a timer"); });
  auto repeating = runEvery(1ms, [&]() -> bool {
    ++repeated;
    throw std::logic_error("from a repeating timer");
  });
  postToMainLoop([] { throw 42; });
  postWhenIdle([] { throw std::runtime_error("from idle work"); });
  runInBackground([]() -> int { throw std::runtime_error("from a worker"); }, [&](int) { delivered = true; });
  runInBackground([] { return 1; }, [](int) { throw std::runtime_error("from a result"); });
  auto later = runAfter(20ms, [&] { ++after; });
  TALVO_WAIT_UNTIL(after == 1);
  testsupport::spinFor(50ms);
  EXPECT_EQ(repeated, 1) << "a source whose callback threw runs no more";
  EXPECT_FALSE(delivered) << "work that threw delivers nothing";
}

TEST(BackgroundWork, ResultArrivesOnTheMainThreadUnlessCancelled) {
  GThread* mainThread = g_thread_self();
  GThread* workedOn = nullptr;
  std::optional<int> result;
  runInBackground(
      [&] {
        workedOn = g_thread_self();
        return 6 * 7;
      },
      [&](int value) {
        EXPECT_EQ(g_thread_self(), mainThread);
        result = value;
      });
  TALVO_WAIT_UNTIL(result.has_value());
  EXPECT_EQ(*result, 42);
  EXPECT_NE(workedOn, mainThread);

  Cancellable token;
  std::atomic<bool> finished = false;
  bool delivered = false;
  runInBackground(
      [&] {
        finished = true;
        return 1;
      },
      [&](int) { delivered = true; }, token);
  token.cancel();
  testsupport::spinFor(50ms);
  EXPECT_FALSE(delivered);
}

namespace {

Task countTicks(int& counter, int limit) {
  for (int i = 0; i < limit; ++i) {
    co_await sleepFor(1ms);
    ++counter;
  }
}

Task squareInBackground(int value, std::optional<int>& out) {
  out = co_await inBackground([value] { return value * value; });
}

Task waitForCallback(std::function<void(std::function<void(std::string)>)> start, std::optional<std::string>& out) {
  out = co_await awaitCallback<std::string>(std::move(start));
}

} // namespace

TEST(Task, SleepsAndBackgroundWorkResumeOnTheLoop) {
  int counter = 0;
  Task ticks = countTicks(counter, 3);
  EXPECT_FALSE(ticks.done());
  TALVO_WAIT_UNTIL(ticks.done());
  EXPECT_EQ(counter, 3);

  std::optional<int> square;
  Task work = squareInBackground(9, square);
  TALVO_WAIT_UNTIL(square.has_value());
  EXPECT_EQ(*square, 81);
}

TEST(Task, DestroyingTheTaskEndsItWhereItWaits) {
  int counter = 0;
  {
    Task ticks = countTicks(counter, 1000);
    TALVO_WAIT_UNTIL(counter >= 2);
  }
  const int stoppedAt = counter;
  testsupport::spinFor(20ms);
  EXPECT_EQ(counter, stoppedAt);

  // A callback that resolves after its Task died does nothing.
  std::function<void(std::string)> late;
  std::optional<std::string> out;
  {
    Task waiting = waitForCallback([&](auto resolve) { late = resolve; }, out);
  }
  late("too late");
  EXPECT_FALSE(out.has_value());
}

TEST(Task, CallbackResolvedAtOnceOrLaterAndDetachedTasksFinish) {
  std::optional<std::string> immediate;
  Task now = waitForCallback([](auto resolve) { resolve("now"); }, immediate);
  EXPECT_TRUE(now.done());
  EXPECT_EQ(immediate, "now");

  std::optional<std::string> later;
  auto pending = runAfter(1ms, [] {});
  std::function<void(std::string)> resolveLater;
  Task waiting = waitForCallback([&](auto resolve) { resolveLater = resolve; }, later);
  EXPECT_FALSE(waiting.done());
  resolveLater("later");
  resolveLater("twice"); // only the first answer counts
  EXPECT_EQ(later, "later");

  int counter = 0;
  countTicks(counter, 2).detach();
  TALVO_WAIT_UNTIL(counter == 2);
}
