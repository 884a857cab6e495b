// Quitting ends every background thread: one waiting for work stops waiting,
// and the settings writer finishes its write first, so nothing is lost.
#include <gtest/gtest.h>

#include "runtime/BackgroundThreads.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "runtime/SerialQueue.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace runtime;

TEST(BackgroundThreads, QuittingEndsWaitersAndFinishesSettingsWrites) {
  std::mutex mutex;
  std::condition_variable_any wake;
  bool sawStop = false;
  startBackgroundThread("test-waiter", [&](std::stop_token quit) {
    std::unique_lock lock(mutex);
    // Work that never comes: only quitting ends this wait.
    wake.wait(lock, quit, [] { return false; });
    sawStop = quit.stop_requested();
  });

  testsupport::TempFolder folder;
  const auto file = folder.path() / "defaults.json";
  auto* defaults = new UserDefaults(file);
  for (int i = 0; i < 50; ++i) defaults->setString("talvo.test.key", "value " + std::to_string(i));
  EXPECT_GE(runningBackgroundThreads(), 1u);

  endBackgroundThreads();
  EXPECT_EQ(runningBackgroundThreads(), 0u);
  EXPECT_TRUE(sawStop);
  // Read back without the owner's flush: the write ended before quitting did.
  EXPECT_EQ(UserDefaults(file).stringValue("talvo.test.key"), "value 49");
  delete defaults;

  // Threads started after quitting run as before.
  std::atomic<bool> fresh = false;
  startBackgroundThread("test-later", [&](std::stop_token quit) { fresh = !quit.stop_requested(); });
  TALVO_WAIT_UNTIL(runningBackgroundThreads() == 0);
  EXPECT_TRUE(fresh);
}

// GIO never joins its pool: quitting waits for the pool work still running,
// and for the work our threads hand to the pool as they end, before the exit
// handlers destroy the statics that work reads.
TEST(BackgroundThreads, QuittingWaitsForPoolWorkStillRunning) {
  std::atomic<bool> quitting = false;
  std::atomic<bool> poolStepEnded = false;
  std::atomic<bool> lateStepEnded = false;
  runInBackground(
      [&] {
        while (!quitting) std::this_thread::yield();
        poolStepEnded = true;
      },
      [] {});
  startBackgroundThread("test-hander", [&](std::stop_token quit) {
    while (!quit.stop_requested()) std::this_thread::yield();
    runInBackground([&] { lateStepEnded = true; }, [] {});
  });

  quitting = true;
  endBackgroundWork();
  EXPECT_TRUE(poolStepEnded);
  EXPECT_TRUE(lateStepEnded);
  EXPECT_EQ(unfinishedBackgroundWork(), 0u);
  EXPECT_EQ(runningBackgroundThreads(), 0u);

  // Work handed over afterwards runs and delivers as before.
  bool delivered = false;
  runInBackground([] { return 7; }, [&](int value) { delivered = value == 7; });
  TALVO_WAIT_UNTIL(delivered);
}

// A serial queue runs its blocks in order on a thread that ends once they are
// done; going away waits for them, even when it goes from inside one of them.
TEST(BackgroundThreads, SerialQueueRunsInOrderAndWaitsForItsBlocks) {
  std::mutex mutex;
  std::vector<int> ran;
  const auto record = [&](int value) {
    std::lock_guard lock(mutex);
    ran.push_back(value);
  };
  {
    SerialQueue queue("test-serial");
    for (int i = 0; i < 20; ++i) queue.async([&, i] { record(i); });
  }
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(ran, expected) << "the queue waited for every block, in order";
  TALVO_WAIT_UNTIL(runningBackgroundThreads() == 0);

  // The last owner lets go inside a block: the blocks after it still run.
  ran.clear();
  auto owned = std::make_shared<SerialQueue>("test-serial");
  auto* queue = owned.get();
  std::atomic<bool> bothQueued = false;
  queue->async([&, owned = std::move(owned)]() mutable {
    while (!bothQueued) std::this_thread::yield();
    owned.reset();
    record(1);
  });
  queue->async([&] { record(2); });
  bothQueued = true;
  TALVO_WAIT_UNTIL(runningBackgroundThreads() == 0);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}
