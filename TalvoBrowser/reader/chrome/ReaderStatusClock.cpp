#include "reader/chrome/ReaderStatusClock.h"

#include "foundation/Date.h"
#include "runtime/MainLoop.h"

namespace reader {

namespace {

class WallStatusClock : public ReaderStatusClock {
public:
  double now() const override { return foundation::Date::now().timeIntervalSince1970(); }

private:
  void listening() override {
    if (timer.isActive()) return;
    // Stops once the last line has gone: a closed reader wakes nothing.
    timer = runtime::runEvery(interval, [this] {
      if (tick.empty()) return false;
      tick.emit();
      return true;
    });
  }

  runtime::SourceHandle timer;
};

} // namespace

ReaderStatusClock& ReaderStatusClock::system() {
  static WallStatusClock clock;
  return clock;
}

} // namespace reader
