#include "support/MainLoopWait.h"

#include <glib.h>

namespace testsupport {

bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const gint64 deadline =
      g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  GMainContext* context = g_main_context_default();
  // A ticking source wakes the blocking iteration every 10 ms, so conditions
  // that change without a main-loop event are still noticed.
  const guint ticker = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = condition();
  while (!held && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(context, TRUE);
    held = condition();
  }
  g_source_remove(ticker);
  return held;
}

void spinFor(std::chrono::milliseconds duration) {
  const gint64 deadline =
      g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  spinUntil([&] { return g_get_monotonic_time() >= deadline; }, duration + std::chrono::seconds(1));
}

bool runQueuedWork(std::chrono::milliseconds timeout) {
  // A source below every priority the program queues at runs only once
  // nothing queued before it is still waiting.
  bool reached = false;
  const guint marker = g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &reached, nullptr);
  const bool ran = spinUntil([&] { return reached; }, timeout);
  if (!ran) g_source_remove(marker);
  return ran;
}

} // namespace testsupport
