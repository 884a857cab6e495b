// The frame wait over a pipe standing for the helper's socket.
#include <gtest/gtest.h>

#include "emulator/EmulatorFrameWait.h"
#include "support/MainLoopWait.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

namespace emulator {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t farAway = 60'000'000;

struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0); }
  ~Pipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  void answer() { EXPECT_EQ(::write(ends[1], "a", 1), 1); }
  void readAnswer() {
    char byte = 0;
    EXPECT_EQ(::read(ends[0], &byte, 1), 1);
  }
};

// Main-loop turns until a timer of the given length fires: a few when the loop
// sleeps in between, thousands when a source keeps waking it.
int turnsDuring(std::chrono::milliseconds length) {
  bool fired = false;
  const auto timer = g_timeout_add(
      static_cast<guint>(length.count()),
      [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
      },
      &fired);
  (void)timer;
  int turns = 0;
  while (!fired) {
    g_main_context_iteration(nullptr, TRUE);
    ++turns;
  }
  return turns;
}

TEST(EmulatorFrameWaitTest, EachAwaitedFrameEndsOnceByItsAnswerOrItsDeadline) {
  Pipe helper;
  int ended = 0;
  EmulatorFrameWait wait([&] { ++ended; });

  // The answer ends it.
  wait.await(helper.ends[0], g_get_monotonic_time() + farAway);
  EXPECT_TRUE(wait.awaiting());
  helper.answer();
  TALVO_WAIT_UNTIL(ended == 1);
  EXPECT_FALSE(wait.awaiting());
  helper.readAnswer();

  // No answer: the deadline ends it.
  wait.await(helper.ends[0], g_get_monotonic_time() + 20'000);
  TALVO_WAIT_UNTIL(ended == 2);

  // Readable while no frame is awaited (another thread reads its own answer): no call, and the
  // loop sleeps instead of waking for the unread byte again and again.
  helper.answer();
  EXPECT_LT(turnsDuring(100ms), 20);
  EXPECT_EQ(ended, 2);

  // The next frame watches the descriptor again: the byte already there ends it.
  wait.await(helper.ends[0], g_get_monotonic_time() + farAway);
  TALVO_WAIT_UNTIL(ended == 3);
  helper.readAnswer();

  // A cancelled frame is not reported, even once its deadline passes.
  wait.await(helper.ends[0], g_get_monotonic_time() + 10'000);
  wait.cancel();
  testsupport::spinFor(50ms);
  EXPECT_EQ(ended, 3);
}

// Each frame ends by its answer and the next one is awaited from the call, as
// the runtime does: no wakeup of the loop is left over from the frame, so the
// loop sleeps until something else happens.
TEST(EmulatorFrameWaitTest, AFrameEndedByItsAnswerLeavesTheLoopAsleep) {
  Pipe helper;
  int ended = 0;
  EmulatorFrameWait wait([&] {
    ++ended;
    helper.readAnswer();
    wait.await(helper.ends[0], g_get_monotonic_time() + farAway);
  });
  wait.await(helper.ends[0], g_get_monotonic_time() + farAway);
  for (int frame = 1; frame <= 5; ++frame) {
    helper.answer();
    TALVO_WAIT_UNTIL(ended == frame);
    EXPECT_EQ(turnsDuring(5ms), 1) << "frame " << frame;
  }
}

} // namespace
} // namespace emulator
