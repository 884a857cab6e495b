#pragma once
// The main-loop source that awaits the frames of one runtime: it wakes once a
// frame's answer can be read or its deadline passes, and calls back once per
// awaited frame. One source serves the whole run. A source made per frame
// would register its descriptor with the loop again each time, and each
// registration wakes the loop for an extra turn; the deadline is read as the
// loop prepares its poll, so setting it wakes nothing either; and the source
// is not blocked while it calls back, which would take the descriptor out of
// the poll and back.
#include <glib.h>

#include <cstdint>
#include <functional>

namespace emulator {

class EmulatorFrameWait {
public:
  explicit EmulatorFrameWait(std::function<void()> ended);
  ~EmulatorFrameWait();
  EmulatorFrameWait(const EmulatorFrameWait&) = delete;
  EmulatorFrameWait& operator=(const EmulatorFrameWait&) = delete;

  // Until `descriptor` is readable (or hangs up), or the monotonic time reaches
  // `deadline`. A negative descriptor waits for the deadline alone.
  void await(int descriptor, std::int64_t deadline);
  // Forgets the frame awaited, if any: no call comes for it.
  void cancel() { waiting = false; }
  bool awaiting() const { return waiting; }

private:
  struct Source;
  static gboolean prepare(GSource* source, gint* timeout);
  static gboolean check(GSource* source);
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer);
  void watch(int descriptor);
  bool answered() const;

  std::function<void()> ended;
  GSource* source = nullptr;
  gpointer watched = nullptr; // the descriptor's tag in the source
  int watchedDescriptor = -1;
  std::int64_t deadline = 0;
  bool waiting = false;
};

} // namespace emulator
