#pragma once
// Display frames for the reader's moving surfaces. The program's source calls
// back on every frame of the widget's frame clock with its frame time; tests
// hand in one they step themselves, so speeds and delays are checked without
// waiting. A surface asks for frames only while it moves.
#include <gtkmm.h>

#include <functional>
#include <memory>

namespace reader {

class ReaderFrameSource {
public:
  virtual ~ReaderFrameSource() = default;
  // Seconds on the frame clock's timeline.
  virtual double now(Gtk::Widget& widget) const = 0;
  // Calls `frame` with each frame's time until the returned handle goes.
  class Ticks {
  public:
    virtual ~Ticks() = default;
  };
  [[nodiscard]] virtual std::unique_ptr<Ticks> start(Gtk::Widget& widget, std::function<void(double)> frame) = 0;
  // Calls back once after the widget's next painted frame.
  virtual void afterNextPaint(Gtk::Widget& widget, std::function<void()> done) = 0;

  // The widget's frame clock.
  static std::shared_ptr<ReaderFrameSource> display();
};

} // namespace reader
