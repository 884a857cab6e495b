#pragma once
// What time the status lines show, and the tick they read it again on. The
// system's clock is wall time with one 30 s timer for every line (the
// chrome's and each curl page's), running while a line listens, so lines
// change their minute together. Tests hand in a clock they move on by hand.
// Main thread.
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <chrono>

namespace reader {

class ReaderStatusClock {
public:
  static constexpr auto interval = std::chrono::seconds(30);

  virtual ~ReaderStatusClock() = default;
  // Seconds since 1970.
  virtual double now() const = 0;
  // The slot runs on every tick until the connection is cut.
  sigc::connection connectTick(sigc::slot<void()> slot) {
    auto connection = tick.connect(std::move(slot));
    listening();
    return connection;
  }

  // The process's one wall clock, made on first use.
  static ReaderStatusClock& system();

protected:
  // A line started listening.
  virtual void listening() {}
  sigc::signal<void()> tick;
};

} // namespace reader
