#pragma once
// What a game session tells its views, in one place.
#include <sigc++/signal.h>

namespace emulator {

struct EmulatorSessionEvents {
  // After any published value changed, the on-screen controller's included.
  sigc::signal<void()> changed;
  // A new picture arrived; it comes once per frame, so it is kept apart.
  sigc::signal<void()> imageChanged;
};

} // namespace emulator
