#pragma once
// Keeps the program running while a closed game still writes its last battery
// save: each stopped session holds the application until its engine has
// closed, and quitting waits for all of them. Main thread only.
#include <functional>

namespace gameplayer {

struct EmulatorSaveGuard {
  // One more session is finishing; the application stays up.
  static void hold();
  static void release();
  static int pending();
  // Runs at once when nothing is pending, else when the last one releases.
  static void whenIdle(std::function<void()> done);
};

} // namespace gameplayer
