#include "emulator/EmulatorFrameWait.h"

#include <algorithm>
#include <utility>

namespace emulator {
namespace {

constexpr auto answerConditions = GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR);

} // namespace

struct EmulatorFrameWait::Source {
  GSource base;
  EmulatorFrameWait* owner;
};

EmulatorFrameWait::EmulatorFrameWait(std::function<void()> ended) : ended(std::move(ended)) {}

EmulatorFrameWait::~EmulatorFrameWait() {
  if (!source) return;
  g_source_destroy(source);
  g_source_unref(source);
}

void EmulatorFrameWait::await(int descriptor, std::int64_t readyTime) {
  if (!source) {
    static GSourceFuncs funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};
    source = g_source_new(&funcs, sizeof(Source));
    reinterpret_cast<Source*>(source)->owner = this;
    g_source_set_name(source, "talvo-emulator-frame");
    // A source that may not recurse is blocked while it dispatches: its
    // descriptor leaves the loop's poll and comes back, and each of the two
    // wakes the loop, once a frame. Dispatch is safe to re-enter: it reports
    // only a frame still awaited, and forgets it first.
    g_source_set_can_recurse(source, TRUE);
    g_source_attach(source, nullptr);
  }
  if (descriptor != watchedDescriptor || (descriptor >= 0 && !watched)) watch(descriptor);
  deadline = readyTime;
  waiting = true;
}

void EmulatorFrameWait::watch(int descriptor) {
  if (watched) g_source_remove_unix_fd(source, std::exchange(watched, nullptr));
  watchedDescriptor = descriptor;
  if (descriptor >= 0) watched = g_source_add_unix_fd(source, descriptor, answerConditions);
}

bool EmulatorFrameWait::answered() const {
  return watched && (g_source_query_unix_fd(source, watched) & answerConditions) != 0;
}

gboolean EmulatorFrameWait::prepare(GSource* source, gint* timeout) {
  const auto& self = *reinterpret_cast<Source*>(source)->owner;
  *timeout = -1;
  if (!self.waiting) return FALSE;
  const std::int64_t left = self.deadline - g_source_get_time(source);
  if (left <= 0) return TRUE;
  *timeout = static_cast<gint>(std::min<std::int64_t>((left + 999) / 1000, G_MAXINT));
  return FALSE;
}

gboolean EmulatorFrameWait::check(GSource* source) {
  auto& self = *reinterpret_cast<Source*>(source)->owner;
  if (!self.waiting) {
    // Readable while no frame is awaited here: the queue thread is reading its
    // own answer, or the helper hung up. Stop watching until the next frame, so
    // the loop does not spin on it.
    if (self.answered()) g_source_remove_unix_fd(source, std::exchange(self.watched, nullptr));
    return FALSE;
  }
  return self.answered() || g_source_get_time(source) >= self.deadline;
}

gboolean EmulatorFrameWait::dispatch(GSource* source, GSourceFunc, gpointer) {
  auto& self = *reinterpret_cast<Source*>(source)->owner;
  if (!self.waiting) return G_SOURCE_CONTINUE;
  self.waiting = false;
  // May end the runtime, and this wait with it: nothing of `self` is read afterwards.
  self.ended();
  return G_SOURCE_CONTINUE;
}

} // namespace emulator
