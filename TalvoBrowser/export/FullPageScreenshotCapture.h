#pragma once
// Captures the whole length of a page as one image: fixed and sticky
// elements are hidden by a page script, the page is scrolled step by step
// (by script: the engine has no scroll view), each visible area snapshotted
// after it settled, and the slices stitched. Afterwards the scroll position
// and the hidden elements' inline styles are put back exactly; only a failed
// hide leaves nothing to put back. Main thread; the capture object may go at
// any time, and then its completion never runs.
#include <cairomm/surface.h>
#include <gdk/gdk.h>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include "export/FullPageScreenshotPlan.h"
#include "export/TalvoScreenshotTile.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

namespace nembra {
class WebPageModel;
}

enum class FullPageCaptureFailure {
  zeroSizeView,     // nothing hidden or scrolled
  hideScriptFailed, // nothing to put back
  snapshotFailed,
  emptySlice,       // the page is shorter than where the capture stands
  tooManyPasses,    // the page did not scroll as asked
};

class FullPageScreenshotCapture {
public:
  using Result = std::expected<Cairo::RefPtr<Cairo::ImageSurface>, FullPageCaptureFailure>;
  static constexpr std::chrono::milliseconds settleTime{180};

  // Starts at once; the completion runs once, after the page was put back.
  FullPageScreenshotCapture(nembra::WebPageModel& page, std::function<void(Result)> completion);
  ~FullPageScreenshotCapture();
  FullPageScreenshotCapture(const FullPageScreenshotCapture&) = delete;
  FullPageScreenshotCapture& operator=(const FullPageScreenshotCapture&) = delete;

  // Passes taken so far (one scroll, one settle and one snapshot each).
  int passes() const { return passCount; }

private:
  struct Metrics {
    double viewportWidth = 0, viewportHeight = 0, scrollX = 0, scrollY = 0, contentHeight = 0;
  };
  void readMetrics(std::optional<std::pair<double, double>> scrollTo, std::function<void(std::optional<Metrics>)> next);
  void begin(const Metrics& metrics);
  void pass();
  void takeSlice(Cairo::RefPtr<Cairo::ImageSurface> snapshot, double y);
  void compose();
  void restore();
  void finish(Result result);
  void settle(std::function<void()> next);

  nembra::WebPageModel& page;
  std::function<void(Result)> completion;
  FullPageScreenshotPlan plan;
  double zoom = 1;  // view points per CSS pixel
  double initialX = 0, initialY = 0;
  double targetY = 0, coveredBottom = 0;
  int passCount = 0;
  std::vector<TalvoScreenshotTile> tiles;
  runtime::SourceHandle settling;
  runtime::LifetimeToken lifetime;
};

// A texture's pixels as a cairo surface (premultiplied ARGB).
Cairo::RefPtr<Cairo::ImageSurface> surfaceOfTexture(GdkTexture* texture);
