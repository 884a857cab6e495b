// Full-page capture of a 10,000 px page in an 800 × 800 view, against the
// engine's own full-document snapshot of the same page in the same run.
// Targets: wall time within 1.3 × the settle floor (passes × 180 ms), and
// peak extra memory within 3 × the output image. Run under a display
// (xvfb-run).
#include "benchsupport/MainLoopSpin.h"
#include "export/FullPageScreenshotCapture.h"

#include "nembra/WebPageModel.h"
#include "nembra/WebViewContainer.h"

#include <gtkmm.h>
#include <gtkmm/init.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int pageHeight = 10000;
constexpr int viewSize = 800;
// A factor on the settle floor: 13 passes of 180 ms make a floor of 2,340 ms and a limit of 3,042
// ms.
constexpr double wallTarget = 1.3;
constexpr double memoryTarget = 3;

using benchsupport::spinUntil;

// Kilobytes of a /proc/self/status field.
long statusKilobytes(const std::string& field) {
  // A line looks like "VmRSS:   1234 kB". Matching the colon too rules out longer names with the
  // same beginning, and stol skips the blanks and stops before the unit. A field that is not found
  // counts as 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return 0;
}

// Writing 5 sets VmHWM back to the current resident size. Without it the capture would inherit the
// peak of the engine's snapshot. The temporary stream is flushed and closed within the statement.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main() {
  char homeTemplate[] = "/tmp/talvo-bench-XXXXXX";
  const std::filesystem::path home = g_mkdtemp(homeTemplate);
  // Set before GTK and the page model start, so whatever they read from the environment already
  // points to the temporary directory.
  g_setenv("TALVO_HOME", home.c_str(), TRUE);
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  // gtk_init_check prepares only the C library; gtkmm's own type wrappers have to be registered
  // before the first Gtk::Window is made.
  Gtk::init_gtkmm_internals();

  // Twenty bands of 500 px add up to pageHeight. Hues step by 37 degrees, wrapping at 360 (band 10
  // gets 370 % 360 = 10), so neighbours differ in colour as well as number.
  std::string bands;
  for (int top = 0, i = 0; top < pageHeight; top += 500, ++i)
    bands += "<div style=\"height:500px;background:hsl(" + std::to_string(i * 37 % 360) + ",70%,50%)\">" +
             std::to_string(i) + "</div>";
  const auto file = home / "long.html";
  // The fixed bar stays at the top of the view at any scroll position, so a capture that scrolls
  // meets it again and again. The stream closes with the statement, so the file is complete before
  // it is loaded.
  std::ofstream(file) << "<!doctype html><style>html,body{margin:0}</style>"
                         "<div style=\"position:fixed;top:0;height:50px;width:100%;background:red\"></div>"
                      << bands;

  sorvane::WebsiteDataStorePolicy policy;
  nembra::WebPageModel page(sorvane::BrowsingMode::standard(), policy, 100, false, false);
  Gtk::Window window;
  window.set_default_size(viewSize, viewSize);
  nembra::WebViewContainer container(page, 0);
  window.set_child(container);
  window.present();
  bool loaded = false;
  // Not loading is also the state of a page that has not started, hence the test for a URL. Once
  // true, loaded stays true.
  page.events().loadingChanged.connect([&] { loaded = loaded || (!page.isLoading() && page.currentURL()); });
  page.loadFile(foundation::URL::fileURL(file.string()), foundation::URL::fileURL(home.string() + "/"));
  spinUntil([&] { return loaded; });

  // The engine's own snapshot of the whole document.
  const long engineBase = statusKilobytes("VmRSS");
  // The base is read before the reset, and the peak minus the base is the extra memory: 290,000 kB
  // less 200,000 kB is 90,000 kB. Both figures cover this process alone.
  resetPeak();
  auto start = Clock::now();
  bool engineDone = false;
  int engineHeight = 0;
  // A failed snapshot arrives as a null texture; it is reported as height 0 and the bench goes on.
  page.scripts().snapshot(nembra::WebSnapshotRegion::fullPage, [&](runtime::GObjectRef<GdkTexture> texture) {
    engineHeight = texture ? gdk_texture_get_height(texture.get()) : 0;
    engineDone = true;
  });
  spinUntil([&] { return engineDone; });
  const double engineMs = millisecondsSince(start);
  const long enginePeak = statusKilobytes("VmHWM") - engineBase;

  // Read afresh, as the snapshot may have left the process larger than before.
  const long base = statusKilobytes("VmRSS");
  resetPeak();
  start = Clock::now();
  // The outer optional says the capture has finished, the Result inside whether it succeeded;
  // hence the two dereferences further down.
  std::optional<FullPageScreenshotCapture::Result> result;
  // Held until the end of main because passes() is asked after the result has come.
  auto capture = std::make_unique<FullPageScreenshotCapture>(page, [&](auto done) { result = std::move(done); });
  spinUntil([&] { return result.has_value(); });
  const double captureMs = millisecondsSince(start);
  const long capturePeak = statusKilobytes("VmHWM") - base;
  const int passes = capture->passes();
  if (!*result) {
    std::fprintf(stderr, "capture failed\n");
    return 1;
  }
  const auto& image = **result;
  // Stride times height, in KiB: 800 x 10,000 at 4 bytes a pixel is 31,250, which allows a peak of
  // 93,750.
  const double imageKilobytes = image->get_stride() * static_cast<double>(image->get_height()) / 1024;
  const double floorMs = passes * static_cast<double>(FullPageScreenshotCapture::settleTime.count());

  std::printf("output %d x %d (%.1f MB); engine full-document snapshot %d px high\n", image->get_width(),
              image->get_height(), imageKilobytes / 1024, engineHeight);
  std::printf(
      "wall: capture %.0f ms, %d passes, settle floor %.0f ms, ratio %.2f (target <= %.1f): %s; engine %.0f ms\n",
      captureMs, passes, floorMs, captureMs / floorMs, wallTarget, captureMs / floorMs <= wallTarget ? "met" : "MISSED",
      engineMs);
  std::printf("peak extra memory: capture %.1f MB = %.2f x output (target <= %.0f): %s; engine %.1f MB\n",
              capturePeak / 1024.0, capturePeak / imageKilobytes, memoryTarget,
              capturePeak / imageKilobytes <= memoryTarget ? "met" : "MISSED", enginePeak / 1024.0);
  std::filesystem::remove_all(home);
  // A missed target is only printed and does not change the exit status.
  return 0;
}
