#pragma once
// Timing helpers shared by the reader screen benchmarks: durations in
// milliseconds, the median of a run, and the time from an action to the end
// of the widget's next painted frame.
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace readerbench {

using Clock = std::chrono::steady_clock;

inline double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

inline void spinUntil(const std::function<bool()>& done) {
  auto context = Glib::MainContext::get_default();
  while (!done()) context->iteration(true);
}

// Milliseconds from the action to the end of the next painted frame of the widget.
inline double toNextFrame(Gtk::Widget& widget, const std::function<void()>& action) {
  auto clock = widget.get_frame_clock();
  bool painted = false;
  const auto start = Clock::now();
  auto connection =
      g_signal_connect_swapped(clock->gobj(), "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
  action();
  widget.queue_draw();
  spinUntil([&] { return painted; });
  const double elapsed = milliseconds(Clock::now() - start);
  g_signal_handler_disconnect(clock->gobj(), connection);
  return elapsed;
}

} // namespace readerbench
