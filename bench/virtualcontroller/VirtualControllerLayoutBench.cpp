// One layout pass of the on-screen controller with 12 action buttons: the host
// allocated at a new width, which computes every frame, releases held input
// and allocates every control and the chrome (target: under 1 ms).
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "OverlayBenchConfiguration.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/TempTalvoHome.h"
#include "virtualcontroller/views/VirtualControllerOverlay.h"

int main() {
  using Clock = std::chrono::steady_clock;
  constexpr int rounds = 2000;
  testsupport::TempTalvoHome home;
  gtk_init();
  Gtk::init_gtkmm_internals();

  // The overlay's callback counts into this by reference, so it is declared first and outlives the
  // overlay.
  std::size_t events = 0;
  VirtualControllerOverlay overlay;
  overlay.configure(twelveButtonConfiguration(), [&](const VirtualControllerOverlayEvent&) { ++events; });
  Gtk::Window window;
  window.set_default_size(1024, 700);
  window.set_child(overlay);
  window.present();
  // The first layout and paint are over before timing starts, so the rounds measure only later
  // passes.
  testsupport::waitForPaintedFrame(window);
  if (overlay.content().buttonIDs().size() != 12) {
    std::fprintf(stderr, "expected 12 buttons, got %zu\n", overlay.content().buttonIDs().size());
    return 1;
  }

  std::vector<double> times;
  times.reserve(rounds);
  for (int i = 0; i < rounds; ++i) {
    // The width alternates between 1000 and 1024, because GTK can skip the layout of a widget
    // whose size has not changed.
    const int width = 1000 + (i % 2) * 24;
    const auto start = Clock::now();
    overlay.size_allocate(Gtk::Allocation(0, 0, width, 700), -1);
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  // Work queued during the passes is run before the count is printed, so events it reports are
  // included.
  testsupport::runQueuedWork();
  std::sort(times.begin(), times.end());
  std::printf("layout pass, 12 buttons, new width each time (%d rounds):\n", rounds);
  // With 2000 sorted times the median is index 1000 and the p95 is index 1900.
  std::printf("  median %.1f us, p95 %.1f us, max %.1f us (target: under 1000 us)\n", times[times.size() / 2],
              times[times.size() * 95 / 100], times.back());
  std::printf("  events reported meanwhile: %zu\n", events);
  // The overlay is a local of this function, so the window lets go of it before either is
  // destroyed.
  window.unset_child();
  return 0;
}
