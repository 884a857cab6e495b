#pragma once
// Waits for painted frames and times work up to them. A frame is painted once
// the widget's frame clock has emitted "after-paint" for it.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "benchsupport/BenchTiming.h"
#include "benchsupport/MainLoopSpin.h"

namespace benchsupport {

struct PaintedFrameWait {
  // Asks the widget for a frame at once, and again when `paintedWhen` comes to hold between frames;
  // off, the frame is one its own changes bring.
  bool queueDraw = true;
  // Checked as each frame is painted: the wait ends with the first frame for which it holds.
  std::function<bool()> paintedWhen = {};
  // Checked between main-loop turns: the wait ends once a frame was painted and this holds.
  std::function<bool()> until = {};
  std::optional<Clock::time_point> deadline = {};
};

// True when a frame was painted as asked; false without a frame clock or past the deadline.
inline bool waitForPaintedFrame(Gtk::Widget& widget, const PaintedFrameWait& wait = {}) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  if (!clock) return false;
  struct Watch {
    const std::function<bool()>& paintedWhen;
    bool painted = false;
  } watch{wait.paintedWhen};
  const gulong handler = g_signal_connect_swapped(
      clock, "after-paint",
      G_CALLBACK(+[](Watch* w) { w->painted = w->painted || !w->paintedWhen || w->paintedWhen(); }), &watch);
  if (wait.queueDraw) widget.queue_draw();
  bool askedAgain = false;
  const bool painted = spinUntil(
      [&] {
        if (wait.queueDraw && wait.paintedWhen && !watch.painted && !askedAgain && wait.paintedWhen()) {
          askedAgain = true;
          widget.queue_draw();
        }
        return watch.painted && (!wait.until || wait.until());
      },
      wait.deadline);
  g_signal_handler_disconnect(clock, handler);
  return painted;
}

struct NextFrameTiming {
  // Holds once the action's result can be drawn (a child allocated, a page loaded): the frame is asked for then.
  std::function<bool()> ready = {};
};

// Milliseconds from the action to the end of the widget's next painted frame.
inline double toNextFrame(Gtk::Widget& widget, const std::function<void()>& action,
                          const NextFrameTiming& timing = {}) {
  const auto start = Clock::now();
  action();
  if (timing.ready) spinUntil(timing.ready);
  waitForPaintedFrame(widget);
  return milliseconds(Clock::now() - start);
}

struct FrameRecording {
  // Also times each frame on the wall clock, from its layout phase to its painted end.
  bool layoutToPaint = false;
};

// Records the frames the widget's frame clock paints while it lives.
class FrameRecorder {
public:
  explicit FrameRecorder(Gtk::Widget& widget, FrameRecording recording = {})
      : clock(GDK_FRAME_CLOCK(g_object_ref(gtk_widget_get_frame_clock(widget.gobj())))) {
    if (recording.layoutToPaint)
      layoutHandler = g_signal_connect_swapped(
          clock, "layout", G_CALLBACK(+[](FrameRecorder* self) { self->layoutBegan = Clock::now(); }), this);
    paintHandler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](FrameRecorder* self) {
                                   if (self->layoutHandler)
                                     self->layoutToPaintTimes.push_back(milliseconds(Clock::now() - self->layoutBegan));
                                   const std::int64_t frameTime = gdk_frame_clock_get_frame_time(self->clock);
                                   if (self->lastFrameTime)
                                     self->intervals.push_back((frameTime - self->lastFrameTime) / 1000.0);
                                   self->lastFrameTime = frameTime;
                                   ++self->painted;
                                 }),
                                 this);
  }
  ~FrameRecorder() {
    if (layoutHandler) g_signal_handler_disconnect(clock, layoutHandler);
    g_signal_handler_disconnect(clock, paintHandler);
    g_object_unref(clock);
  }
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  std::size_t paintedFrames() const { return painted; }
  // Milliseconds between the frame-clock times of consecutive painted frames.
  const std::vector<double>& frameIntervals() const { return intervals; }
  // Milliseconds from each frame's layout phase to its painted end (with layoutToPaint).
  const std::vector<double>& layoutToPaint() const { return layoutToPaintTimes; }

private:
  GdkFrameClock* clock;
  gulong layoutHandler = 0;
  gulong paintHandler = 0;
  Clock::time_point layoutBegan;
  std::int64_t lastFrameTime = 0;
  std::size_t painted = 0;
  std::vector<double> intervals;
  std::vector<double> layoutToPaintTimes;
};

} // namespace benchsupport
