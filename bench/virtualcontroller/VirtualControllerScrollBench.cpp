// Scrolling a long loopback page frame by frame, with the on-screen controller
// (12 buttons) shown over it and without it, alternately in the same run
// (target: frame times with the overlay within 5 % of those without).
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "OverlayBenchConfiguration.h"
#include "benchsupport/FrameTiming.h"
#include "support/MainLoopWait.h"
#include "support/ShownWebPage.h"
#include "support/TempTalvoHome.h"
#include "virtualcontroller/views/VirtualControllerOverlay.h"

namespace {

constexpr int framesPerRun = 240;
constexpr int runsEach = 3;

// Builds the page and the script that moves it. The script listens on document for the two events
// scrollFrames dispatches, so the names must match there. At 12 pixels a step, 240 steps move the
// page 2880 pixels; within 2 pixels of the end it jumps back to the top, so a run can't run out of
// page.
std::string longPage() {
  std::string body = "<html><body style='margin:0;font:16px sans-serif'>";
  for (int i = 0; i < 3000; ++i)
    body += "<p style='background:hsl(" + std::to_string(i % 360) + ",60%,85%)'>Paragraph " + std::to_string(i) +
            " of a long page that scrolls under the controller.</p>";
  // The page scrolls itself one step per animation frame while asked to.
  body += "<script>let on = false; function step() { if (!on) return; window.scrollBy(0, 12);"
          " if (window.scrollY + innerHeight >= document.body.scrollHeight - 2) window.scrollTo(0, 0);"
          " requestAnimationFrame(step); }"
          "document.addEventListener('scrolling', () => { on = true; requestAnimationFrame(step); });"
          "document.addEventListener('stopping', () => { on = false; });</script></body></html>";
  return body;
}

// Milliseconds between painted frames of the window while the page scrolls, by
// the frame clock's frame times.
std::vector<double> scrollFrames(pagetest::ShownPage& shown) {
  benchsupport::FrameRecorder frames(*shown.window);
  shown.evaluate("document.dispatchEvent(new Event('scrolling')); return true;");
  testsupport::spinUntil([&] { return frames.frameIntervals().size() >= framesPerRun; }, std::chrono::seconds(120));
  // Clears the flag, so the next step returns without asking for another frame. Without this the
  // following run's event would start a second chain of steps beside the first, and the page would
  // move 24 pixels a frame.
  shown.evaluate("document.dispatchEvent(new Event('stopping')); return true;");
  return frames.frameIntervals();
}

double mean(const std::vector<double>& values) {
  return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}
// Takes a copy because it sorts. The index is rounded down and stays below the size: 720 values
// give index 684, a single value gives index 0.
double p95(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() * 95 / 100];
}

} // namespace

int main() {
  testsupport::TempTalvoHome home;
  gtk_init();
  // No Gtk::Application is created here, so gtkmm's wrapper types have to be registered by hand
  // before the first widget is made.
  Gtk::init_gtkmm_internals();

  testsupport::LoopbackServer server;
  server.handle("/long", testsupport::LoopbackResponse::html(longPage()));
  sorvane::WebsiteDataStorePolicy policy;
  pagetest::ShownPage shown(policy);
  shown.window->set_default_size(1024, 768);
  if (!shown.loadAndWait(server.url("/long"))) return 1;
  // A widget has one parent at a time, so the container leaves the window before the stack takes
  // it.
  shown.window->unset_child();
  Gtk::Overlay stack;
  stack.set_child(*shown.container);
  VirtualControllerOverlay overlay;
  overlay.configure(twelveButtonConfiguration(), [](const VirtualControllerOverlayEvent&) {});
  stack.add_overlay(overlay);
  shown.window->set_child(stack);
  benchsupport::waitForPaintedFrame(*shown.window);

  std::vector<double> without, with;
  // Alternating spreads a slow change in the machine's load over both cases instead of one.
  for (int run = 0; run < runsEach; ++run) {
    overlay.set_visible(false);
    // The change of visibility is painted before recording starts, so its layout doesn't count as
    // a scroll frame.
    benchsupport::waitForPaintedFrame(*shown.window);
    auto frames = scrollFrames(shown);
    without.insert(without.end(), frames.begin(), frames.end());
    overlay.set_visible(true);
    benchsupport::waitForPaintedFrame(*shown.window);
    frames = scrollFrames(shown);
    with.insert(with.end(), frames.begin(), frames.end());
  }
  std::printf("scrolling a long loopback page, %d frames x %d runs each, alternating:\n", framesPerRun, runsEach);
  std::printf("  without overlay: mean %.2f ms, p95 %.2f ms per frame\n", mean(without), p95(without));
  std::printf("  with overlay:    mean %.2f ms, p95 %.2f ms per frame\n", mean(with), p95(with));
  std::printf("  ratio (with / without): mean %.3f, p95 %.3f (target: within 1.05)\n", mean(with) / mean(without),
              p95(with) / p95(without));
  // stack and overlay are destroyed before shown, so the widgets are taken apart first, from the
  // window inwards.
  shown.window->unset_child();
  stack.unset_child();
  stack.remove_overlay(overlay);
  return 0;
}
