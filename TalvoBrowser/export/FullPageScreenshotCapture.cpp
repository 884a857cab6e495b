/*
 * Builds one tall picture of a web page by scrolling through it and joining what the view shows at
 * each stop. The constructor measures the page, begin() fixes the plan and hides elements, and
 * pass() scrolls, waits and hands a snapshot to takeSlice(), which either starts another pass or
 * goes on to compose(). The steps follow one another through callbacks, so targetY, coveredBottom,
 * passCount and tiles carry the progress between them. Once passes have begun, each ending calls
 * restore() and then finish().
 */
#include "export/FullPageScreenshotCapture.h"

#include <cairomm/context.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "nembra/WebPageModel.h"
#include "resources/TalvoResources.h"

namespace {

const std::string& script(const char* name) {
  // Each script is read from the resources once. A missing one gives empty text and is looked up
  // again on the next call.
  static std::map<std::string, std::string> loaded;
  auto& text = loaded[name];
  if (text.empty()) text = resources::bytes(std::string("screenshot/") + name).value_or("");
  return text;
}

// A missing or non-numeric field counts as 0; for the viewport's size the constructor then reports
// zeroSizeView.
double number(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_number() ? found->get<double>() : 0;
}

} // namespace

Cairo::RefPtr<Cairo::ImageSurface> surfaceOfTexture(GdkTexture* texture) {
  const int width = gdk_texture_get_width(texture);
  const int height = gdk_texture_get_height(texture);
  auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width, height);
  // The download writes straight into the surface's memory, so cairo must finish its own drawing
  // before it and be told of the change after it.
  surface->flush();
  gdk_texture_download(texture, surface->get_data(), static_cast<gsize>(surface->get_stride()));
  surface->mark_dirty();
  return surface;
}

FullPageScreenshotCapture::FullPageScreenshotCapture(nembra::WebPageModel& page, std::function<void(Result)> done)
    : page(page), completion(std::move(done)) {
  GtkWidget* view = GTK_WIDGET(page.webView());
  if (!view || gtk_widget_get_width(view) <= 0 || gtk_widget_get_height(view) <= 0) {
    // Reported from the main loop, like every other outcome.
    settling = runtime::runWhenIdle([this] { finish(std::unexpected(FullPageCaptureFailure::zeroSizeView)); });
    return;
  }
  readMetrics(std::nullopt, [this](std::optional<Metrics> metrics) {
    if (!metrics || metrics->viewportHeight <= 0 || metrics->viewportWidth <= 0)
      return finish(std::unexpected(FullPageCaptureFailure::zeroSizeView));
    begin(*metrics);
  });
}

// The page's answers can arrive after this object is gone; ending the lifetime keeps the guarded
// callbacks, which hold this, from running.
FullPageScreenshotCapture::~FullPageScreenshotCapture() { lifetime.end(); }

void FullPageScreenshotCapture::readMetrics(std::optional<std::pair<double, double>> scrollTo,
                                            std::function<void(std::optional<Metrics>)> next) {
  nlohmann::json arguments = nlohmann::json::object();
  // Without a target the script gets an empty object and the call serves only to measure. The
  // target is in the page's own units, not the view's.
  if (scrollTo) arguments = {{"x", scrollTo->first}, {"y", scrollTo->second}};
  page.scripts()
      .evaluateScript(script("page-metrics.js"), arguments,
                      lifetime.guard([next = std::move(next)](std::optional<nlohmann::json> result) {
                        if (!result || !result->is_object()) return next(std::nullopt);
                        next(Metrics{number(*result, "viewportWidth"), number(*result, "viewportHeight"),
                                     number(*result, "scrollX"), number(*result, "scrollY"),
                                     number(*result, "contentHeight")});
                      }));
}

void FullPageScreenshotCapture::settle(std::function<void()> next) {
  settling = runtime::runAfter(settleTime, std::move(next));
}

void FullPageScreenshotCapture::begin(const Metrics& metrics) {
  GtkWidget* view = GTK_WIDGET(page.webView());
  const double width = gtk_widget_get_width(view);
  const double height = gtk_widget_get_height(view);
  // View units per page unit: a view 900 high showing 600 page units gives 1.5, so a content
  // height of 4000 becomes 6000 in the plan. targetY and coveredBottom are in view units too, and
  // are divided by zoom before they go to the page.
  zoom = height / metrics.viewportHeight;
  initialX = metrics.scrollX;
  initialY = metrics.scrollY;
  // The content height is read once: the output's height is fixed from here.
  plan = FullPageScreenshotPlan{width, height, metrics.contentHeight * zoom};
  page.scripts().evaluateScript(script("hide-fixed-elements.js"), nlohmann::json::object(),
                                lifetime.guard([this](std::optional<nlohmann::json> hidden) {
                                  if (!hidden) {
                                    g_warning("Full-page screenshot: the page refused the hide script");
                                    return finish(std::unexpected(FullPageCaptureFailure::hideScriptFailed));
                                  }
                                  settle([this] {
                                    targetY = 0;
                                    coveredBottom = 0;
                                    pass();
                                  });
                                }));
}

void FullPageScreenshotCapture::pass() {
  // Bounds the loop of passes, which would otherwise depend on the page scrolling as asked.
  if (passCount >= plan.passLimit()) {
    g_warning("Full-page screenshot: the page did not scroll as asked");
    restore();
    return finish(std::unexpected(FullPageCaptureFailure::tooManyPasses));
  }
  ++passCount;
  // The engine runs the scroll before anything asked of it later, so the
  // settle time starts at once rather than after the script's answer.
  readMetrics(std::pair{initialX, targetY / zoom}, [](std::optional<Metrics>) {});
  settle([this] {
    // The snapshot and where the page really is, asked for together.
    struct Pending {
      // The outer optional tells whether the answer has come, the inner value whether it
      // succeeded: a null surface or an empty Metrics is an answer that failed.
      std::optional<Cairo::RefPtr<Cairo::ImageSurface>> snapshot;
      std::optional<std::optional<Metrics>> metrics;
    };
    auto pending = std::make_shared<Pending>();
    auto proceed = [this, pending] {
      // Runs after each of the two answers, in whichever order they come; the first one stops here
      // and the second goes on.
      if (!pending->snapshot || !pending->metrics) return;
      if (!*pending->snapshot || !*pending->metrics) {
        restore();
        return finish(std::unexpected(FullPageCaptureFailure::snapshotFailed));
      }
      // Uses the position the page reports, not targetY, because a page can't scroll past its end
      // and the last stop usually falls short. A negative position counts as 0.
      takeSlice(*pending->snapshot, std::max((*pending->metrics)->scrollY * zoom, 0.0));
    };
    page.scripts().snapshot(
        nembra::WebSnapshotRegion::visible, lifetime.guard([pending, proceed](runtime::GObjectRef<GdkTexture> texture) {
          pending->snapshot = texture ? surfaceOfTexture(texture.get()) : Cairo::RefPtr<Cairo::ImageSurface>();
          proceed();
        }));
    readMetrics(std::nullopt, [pending, proceed](std::optional<Metrics> metrics) {
      pending->metrics = metrics;
      proceed();
    });
  });
}

void FullPageScreenshotCapture::takeSlice(Cairo::RefPtr<Cairo::ImageSurface> snapshot, double y) {
  const auto slice = plan.slice(targetY, y, coveredBottom);
  // A slice without height would add nothing to the picture, so the capture fails here instead of
  // going on.
  if (slice.height <= 0) {
    restore();
    return finish(std::unexpected(FullPageCaptureFailure::emptySlice));
  }
  const double scale = plan.scale();
  const int outputWidth = std::max(1, static_cast<int>(std::lround(plan.outputWidth())));
  const int outputHeight = std::max(1, static_cast<int>(std::lround(plan.outputHeight())));
  // Rounded outwards, so neighbouring tiles overlap by a row rather than leave a gap. At scale 0.5
  // a slice from 101 to 402 covers rows 50 to 201. The clamps keep the tile inside the output and
  // at least one row high.
  const int top = std::clamp(static_cast<int>(std::floor(scale * slice.top)), 0, outputHeight - 1);
  const int bottom = std::clamp(static_cast<int>(std::ceil(scale * (slice.top + slice.height))), top + 1, outputHeight);
  // Rendered once at output size, so only scaled slices stay in memory.
  auto tile = Cairo::ImageSurface::create(Cairo::Surface::Format::RGB24, outputWidth, bottom - top);
  auto context = Cairo::Context::create(tile);
  // The tile has no alpha, so transparent parts of the page come out on white.
  context->set_source_rgb(1, 1, 1);
  context->paint();
  // The snapshot's pixel size may differ from the view's, so it is fitted to the output width in
  // proportion: 2000 by 1600 pixels drawn 1000 wide become 800 high.
  const double drawHeight = outputWidth * static_cast<double>(snapshot->get_height()) / std::max(snapshot->get_width(), 1);
  // Puts the snapshot where it belongs in the whole picture, relative to this tile's top. At scale
  // 0.5, with the page at 800 and the tile starting at row 450, it moves up by 50 rows, and those
  // fall outside the tile.
  context->translate(0, scale * y - top);
  context->scale(outputWidth / static_cast<double>(std::max(snapshot->get_width(), 1)),
                 drawHeight / std::max(snapshot->get_height(), 1));
  context->set_source(snapshot, 0, 0);
  context->paint();
  tile->flush();
  tiles.push_back({tile, top});

  if (slice.isLast) return compose();
  const auto next = plan.advance(slice, y, coveredBottom);
  coveredBottom = next.coveredBottom;
  if (!next.targetY) return compose();
  targetY = *next.targetY;
  pass();
}

void FullPageScreenshotCapture::compose() {
  // Rounded just as in takeSlice(), so the tiles' tops and widths fit the final picture.
  const int width = std::max(1, static_cast<int>(std::lround(plan.outputWidth())));
  const int height = std::max(1, static_cast<int>(std::lround(plan.outputHeight())));
  auto image = composeScreenshotTiles(tiles, width, height);
  tiles.clear();
  restore();
  finish(image);
}

void FullPageScreenshotCapture::restore() {
  // Neither waited for nor checked: the capture's outcome does not depend on them.
  page.scripts().evaluateScript(script("page-metrics.js"), {{"x", initialX}, {"y", initialY}}, [](auto) {});
  // These callbacks hold nothing of this object, so the answers may come after it has been
  // destroyed.
  page.scripts().evaluateScript(script("restore-fixed-elements.js"), nlohmann::json::object(), [](auto) {});
}

void FullPageScreenshotCapture::finish(Result result) {
  if (!completion) return;
  // Moved out before the call, so the result is reported at most once and the callback may destroy
  // this object. No member may be touched after done() returns, which is why callers run restore()
  // first.
  auto done = std::move(completion);
  completion = nullptr;
  done(std::move(result));
}
