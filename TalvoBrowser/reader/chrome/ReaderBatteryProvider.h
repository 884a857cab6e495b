#pragma once
// Where the status line reads the battery level from. The system's provider
// asks UPower's display device (its presence and percentage) without
// blocking and follows its changes; without UPower or a battery it reports no
// level. Main thread.
#include <sigc++/signal.h>

namespace reader {

class ReaderBatteryProvider {
public:
  virtual ~ReaderBatteryProvider() = default;
  // 0...1, or negative when no level is known.
  virtual double level() const = 0;
  sigc::signal<void()>& signalChanged() { return changed; }

  // The process's one UPower reader, made on first use.
  static ReaderBatteryProvider& system();

protected:
  sigc::signal<void()> changed;
};

// A level set by hand (tests, and machines without a battery service).
class ReaderFixedBatteryProvider : public ReaderBatteryProvider {
public:
  explicit ReaderFixedBatteryProvider(double level = -1) : value(level) {}
  double level() const override { return value; }
  void setLevel(double level) {
    value = level;
    changed.emit();
  }

private:
  double value;
};

} // namespace reader
