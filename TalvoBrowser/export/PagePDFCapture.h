#pragma once
// The whole page as a vector PDF, through the engine's print operation to a
// file: one page as wide as the content (at least the view) and as tall as
// the content, up to the PDF page limit; taller content becomes pages of that
// height. The file appears whole at the path or not at all.
#include <filesystem>
#include <functional>
#include <memory>

#include "runtime/LifetimeToken.h"

namespace nembra {
class WebPageModel;
class WebPagePrintJob;
}

struct PagePDFSize {
  static constexpr double maximumPageHeightPoints = 14400; // the PDF format's limit
  // The engine lays a print page out at 1.25 CSS pixels per point (its
  // smallest shrink factor): a page this size takes the content at its width.
  static constexpr double pointsPerCSSPixel = 0.8;
  // The engine cuts a page a fraction of a point short: one pixel to spare
  // keeps content that fits from spilling onto a sliver of a second page.
  static constexpr double spareCSSPixels = 1;

  double widthPoints = 0;
  double heightPoints = 0; // of one page

  // From the view's and the content's size in CSS pixels.
  static PagePDFSize forPage(double viewWidth, double viewHeight, double contentWidth, double contentHeight);
};

class PagePDFCapture {
public:
  // Starts at once; the completion runs once on the main thread, not after
  // the capture object is gone.
  PagePDFCapture(nembra::WebPageModel& page, std::filesystem::path file, std::function<void(bool written)> completion);
  ~PagePDFCapture();
  PagePDFCapture(const PagePDFCapture&) = delete;
  PagePDFCapture& operator=(const PagePDFCapture&) = delete;

private:
  void print(const PagePDFSize& size);
  void finish(bool written);

  nembra::WebPageModel& page;
  std::filesystem::path file;
  std::filesystem::path partial;
  std::function<void(bool)> completion;
  std::unique_ptr<nembra::WebPagePrintJob> printing;
  runtime::LifetimeToken lifetime;
};
