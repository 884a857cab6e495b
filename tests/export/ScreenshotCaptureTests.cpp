// Captures of real pages in a shown web view: the full page stitched with
// fixed and sticky elements hidden and put back exactly, the height limit, a
// page that will not scroll, a view without size, and the PDF's page size.
#include "export/FullPageScreenshotCapture.h"
#include "export/PagePDFCapture.h"

#include "runtime/FileStorage.h"
#include "support/ShownWebPage.h"
#include "support/TempTalvoHome.h"

#include <glib.h>

#include <regex>

namespace {

using namespace pagetest;

// Bands of 500 points, band i in rgb(0, 20 * (i + 1), 0); a fixed red header
// (with an inline visibility of its own) and a sticky blue bar.
std::string bandedPage(int height, const std::string& extra = "") {
  std::string bands;
  // The last band takes what is left. A height of 3000 gives six full bands with greens 20 to 120;
  // 32768 gives 66, the last only 268 high, whose green of 1320 the browser clamps to 255.
  for (int top = 0, i = 0; top < height; top += 500, ++i)
    bands += "<div style=\"height:" + std::to_string(std::min(500, height - top)) + "px;background:rgb(0," +
             std::to_string(20 * (i + 1)) + ",0)\"></div>";
  // The header's inline visibility shows whether a capture restores the old value or merely clears
  // it. The bar has no height and paints through its outline, so it does not shift the bands below
  // it.
  return "<!doctype html><style>html,body{margin:0}</style>"
         "<div id=header style=\"position:fixed;top:0;left:0;right:0;height:60px;background:rgb(255,0,0);"
         "visibility:visible\"></div>"
         "<div id=bar style=\"position:sticky;top:0;height:0;outline:30px solid rgb(0,0,255)\"></div>" +
         bands + extra;
}

struct Pixel {
  int red, green, blue;
};

// The coordinates are image pixels and must lie inside the image, as nothing is checked here. Rows
// are found by stride, which may be larger than four bytes times the width.
Pixel pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& image, int x, int y) {
  const auto* row = image->get_data() + static_cast<std::ptrdiff_t>(y) * image->get_stride();
  const auto* p = row + x * 4; // B, G, R, X
  return {p[2], p[1], p[0]};
}

struct CaptureTest : PageTest {
  // The outer optional is empty when no answer came in time; the inner result tells success from
  // failure. Tests have to check them in that order.
  std::optional<FullPageScreenshotCapture::Result> capture(int* passes = nullptr) {
    std::optional<FullPageScreenshotCapture::Result> result;
    FullPageScreenshotCapture capture(*page, [&](FullPageScreenshotCapture::Result done) { result = std::move(done); });
    EXPECT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }, std::chrono::seconds(120)));
    // Read here because the capture object ends with this function.
    if (passes) *passes = capture.passes();
    return result;
  }
  double viewHeight() { return gtk_widget_get_height(GTK_WIDGET(page->webView())); }
  double viewWidth() { return gtk_widget_get_width(GTK_WIDGET(page->webView())); }
  // Joins the scroll position, the four inline styles and the page global into one string. join()
  // would turn null and undefined into nothing, so the global goes through String() to keep the
  // two apart.
  std::string pageState() {
    return shown->evaluate("const h = document.getElementById('header'), b = document.getElementById('bar');"
                           "return [window.scrollY, h.style.visibility, h.style.pointerEvents, b.style.visibility,"
                           " b.style.pointerEvents, String(window.__talvoScreenshotHiddenElements)].join('|');")
        .value_or(nlohmann::json("<failed>"))
        .get<std::string>();
  }
};

} // namespace

TEST_F(CaptureTest, ALongPageIsStitchedWithoutItsFixedPartsAndPutBackExactly) {
  server.handle("/long", LoopbackResponse::html(bandedPage(3000)));
  ASSERT_TRUE(shown->loadAndWait(server.url("/long")));
  shown->evaluate("window.scrollTo(0, 700); return window.scrollY;");
  // Compared by its beginning only, because the global's text at the end is "null" just after a
  // capture has cleaned up.
  TALVO_WAIT_UNTIL(pageState().starts_with("700|visible||||"));

  int passes = 0;
  const auto result = capture(&passes);
  ASSERT_TRUE(result && *result) << "failed: " << (result ? static_cast<int>(result->error()) : -1);
  const auto& image = **result;
  EXPECT_EQ(image->get_height(), 3000);
  EXPECT_EQ(image->get_width(), static_cast<int>(viewWidth()));
  // Each pass moves on by two thirds of the view. For a view 800 high, (3000 - 800) / 533.3 is
  // 4.125, rounded up to 5, and the first pass at the top makes 6.
  EXPECT_EQ(passes, static_cast<int>(std::ceil((3000 - viewHeight()) / (viewHeight() * 2 / 3))) + 1);

  // Each band where it belongs, and no trace of the header or the bar.
  for (int y = 5; y < 3000; y += 10) {
    const Pixel pixel = pixelAt(image, 20, y);
    EXPECT_EQ(pixel.red, 0) << "red at " << y;
    EXPECT_EQ(pixel.blue, 0) << "blue at " << y;
    EXPECT_NEAR(pixel.green, 20 * (y / 500 + 1), 2) << "band at " << y;
  }
  // Scroll position, inline styles and the page global are as before.
  TALVO_WAIT_UNTIL(pageState() == "700|visible||||null");
}

TEST_F(CaptureTest, PagesBeyondTheHeightLimitAreScaledAndShortOnesFillTheView) {
  server.handle("/tall", LoopbackResponse::html(bandedPage(32768)));
  ASSERT_TRUE(shown->loadAndWait(server.url("/tall")));
  auto result = capture();
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((**result)->get_height(), 16384);
  EXPECT_EQ((**result)->get_width(), static_cast<int>(std::lround(viewWidth() / 2)));
  // At half scale, 5 pixels above the bottom is 10 points above the page's end, well inside the
  // last band.
  EXPECT_EQ(pixelAt(**result, 10, 16384 - 5).green, 255) << "the last band, clamped";

  server.handle("/short", LoopbackResponse::html("<!doctype html><style>html,body{margin:0}</style>"
                                                 "<div style=\"height:300px;background:rgb(0,80,0)\"></div>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/short")));
  int passes = 0;
  result = capture(&passes);
  ASSERT_TRUE(result && *result);
  EXPECT_EQ(passes, 1);
  // The page is 300 high, yet the image has the height of the view.
  EXPECT_EQ((**result)->get_height(), static_cast<int>(viewHeight()));
  EXPECT_EQ(pixelAt(**result, 10, 10).green, 80);
}

TEST_F(CaptureTest, APageThatWillNotScrollStopsAtThePassLimitAndIsPutBack) {
  // The page throws every scroll back to the top.
  server.handle("/stuck", LoopbackResponse::html(bandedPage(3000, "<script>addEventListener('scroll', () => "
                                                                   "window.scrollTo(0, 0));</script>")));
  ASSERT_TRUE(shown->loadAndWait(server.url("/stuck")));
  int passes = 0;
  const auto result = capture(&passes);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, std::unexpected(FullPageCaptureFailure::tooManyPasses));
  // The plan is built from the same view size and page height as the capture's, so the expected
  // count follows the window's real size.
  EXPECT_EQ(passes, (FullPageScreenshotPlan{viewWidth(), viewHeight(), 3000}.passLimit()));
  // A failed capture has to restore the page just as a successful one does. The position is 0
  // because the page itself forces it.
  TALVO_WAIT_UNTIL(pageState() == "0|visible||||null");
}

TEST_F(CaptureTest, AViewWithoutSizeChangesNothing) {
  // This page model is not put into a container or window, so its web view has no allocated size.
  nembra::WebPageModel unshown(sorvane::BrowsingMode::standard(), policy, 100, false, false);
  std::optional<FullPageScreenshotCapture::Result> result;
  FullPageScreenshotCapture capture(unshown, [&](auto done) { result = std::move(done); });
  TALVO_WAIT_UNTIL(result.has_value());
  EXPECT_EQ(*result, std::unexpected(FullPageCaptureFailure::zeroSizeView));
  EXPECT_EQ(capture.passes(), 0);
}

TEST_F(CaptureTest, ThePDFIsOnePageAsLargeAsTheContentUpToThePageLimit) {
  testsupport::TempFolder folder;
  // At 0.75 points to a CSS pixel, 3000 becomes 2250 points and fits one page. 32768 becomes
  // 24576, which is over 14400 and needs two.
  const std::vector<std::tuple<int, int>> cases{{3000, 1}, {32768, 2}};
  for (const auto& [height, pageCount] : cases) {
    SCOPED_TRACE(height);
    server.handle("/pdf", LoopbackResponse::html(bandedPage(height)));
    ASSERT_TRUE(shown->loadAndWait(server.url("/pdf")));
    const auto file = folder.path() / ("page-" + std::to_string(height) + ".pdf");
    std::optional<bool> written;
    PagePDFCapture capture(*page, file, [&](bool done) { written = done; });
    TALVO_WAIT_UNTIL(written.has_value(), std::chrono::seconds(60));
    ASSERT_TRUE(*written);
    const auto pdf = runtime::readWholeFile(file).value_or("");
    ASSERT_TRUE(pdf.starts_with("%PDF"));
    // Searches the raw bytes of the file, so it depends on the page dictionaries not being inside
    // compressed streams.
    std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    std::vector<std::pair<double, double>> boxes;
    for (std::sregex_iterator it(pdf.begin(), pdf.end(), box), end; it != end; ++it)
      boxes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    ASSERT_EQ(static_cast<int>(boxes.size()), pageCount);
    EXPECT_NEAR(boxes[0].first, viewWidth() * PagePDFSize::pointsPerCSSPixel, 1);
    EXPECT_NEAR(boxes[0].second, std::min(height * PagePDFSize::pointsPerCSSPixel, 14400.0), 1);
    // Once the capture has reported its end, no partly written file may be left beside the PDF.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      EXPECT_FALSE(entry.path().filename().string().ends_with(".partial"));
  }
}
