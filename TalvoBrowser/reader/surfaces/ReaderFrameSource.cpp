/*
 * Drives animations from GTK's frame clock. start returns a handle that holds a tick callback on
 * the widget for as long as it lives, and each tick passes the frame time on in seconds.
 * afterNextPaint listens for a single after-paint signal and then posts its callback to the main
 * loop.
 */
#include "reader/surfaces/ReaderFrameSource.h"

#include "runtime/MainLoop.h"

namespace reader {

namespace {

double monotonicSeconds() { return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC; }

class DisplayTicks : public ReaderFrameSource::Ticks {
public:
  DisplayTicks(Gtk::Widget& widget, std::function<void(double)> frame) : widget(widget), frame(std::move(frame)) {
    // GTK gets a raw `this`, so the object must stay at one address, and the destructor needs the
    // widget still alive to remove the callback.
    id = gtk_widget_add_tick_callback(widget.gobj(), &DisplayTicks::tick, this, nullptr);
  }
  ~DisplayTicks() override { gtk_widget_remove_tick_callback(widget.gobj(), id); }

private:
  static gboolean tick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
    auto* self = static_cast<DisplayTicks*>(data);
    self->frame(static_cast<double>(gdk_frame_clock_get_frame_time(clock)) / G_USEC_PER_SEC);
    return G_SOURCE_CONTINUE;
  }

  Gtk::Widget& widget;
  std::function<void(double)> frame;
  guint id = 0;
};

class DisplayFrames : public ReaderFrameSource {
public:
  double now(Gtk::Widget& widget) const override {
    if (auto* clock = gtk_widget_get_frame_clock(widget.gobj()))
      return static_cast<double>(gdk_frame_clock_get_frame_time(clock)) / G_USEC_PER_SEC;
    // A widget has no clock until it is realized; the monotonic clock runs on the same timeline,
    // so times from both compare.
    return monotonicSeconds();
  }
  std::unique_ptr<Ticks> start(Gtk::Widget& widget, std::function<void(double)> frame) override {
    return std::make_unique<DisplayTicks>(widget, std::move(frame));
  }
  void afterNextPaint(Gtk::Widget& widget, std::function<void()> done) override {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (!clock) {
      runtime::postToMainLoop(std::move(done));
      return;
    }
    struct Pending {
      std::function<void()> done;
      gulong handler = 0;
      GdkFrameClock* clock = nullptr;
    };
    // Owned by the signal connection: its destroy notify frees it, even if the clock goes before
    // painting and done never runs.
    auto* pending = new Pending{std::move(done), 0, clock};
    pending->handler = g_signal_connect_data(
        clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* source, gpointer data) {
          auto* self = static_cast<Pending*>(data);
          auto done = std::move(self->done);
          g_signal_handler_disconnect(source, self->handler); // frees self
          // Not inside the paint: the next step may change what is drawn.
          runtime::postToMainLoop(std::move(done));
        }),
        pending, +[](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
    // Without this request an idle clock might run no frame, and done would be left waiting.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
  }
};

} // namespace

std::shared_ptr<ReaderFrameSource> ReaderFrameSource::display() {
  static auto shared = std::make_shared<DisplayFrames>();
  return shared;
}

} // namespace reader
