#pragma once
// The arithmetic of a full-page capture: the page is scrolled step by step,
// the visible area snapshotted each time, and a slice of each snapshot kept.
// Heights and positions are points of page content; the output is at most
// maximumOutputHeight pixels high, one uniform scale for every slice.
#include <optional>

struct FullPageScreenshotPlan {
  static constexpr double maximumOutputHeight = 16384;

  double viewportWidth = 0;
  double viewportHeight = 0;
  double contentHeight = 0; // read once, at the start

  double totalHeight() const;
  double scale() const;
  double outputWidth() const { return scale() * viewportWidth; }
  double outputHeight() const { return scale() * totalHeight(); }
  // An ordinary pass advances two thirds of the viewport.
  double step() const;
  double maxOffset() const;
  // Passes a capture may take before it gives up: a page that does not
  // scroll as asked cannot keep it going.
  int passLimit() const;

  struct Slice {
    double overlap = 0;     // points at the top of the snapshot already covered
    double top = 0;         // content position where the slice starts
    double height = 0;      // points of content the slice keeps; none when <= 0
    bool isLast = false;
  };
  // The slice of a snapshot taken at content position y (where the page
  // really is) after asking for targetY, with coveredBottom already covered.
  Slice slice(double targetY, double y, double coveredBottom) const;

  struct Next {
    double coveredBottom = 0;
    std::optional<double> targetY; // none: the page is covered
  };
  // After an ordinary slice: what is covered now and where to go next.
  Next advance(const Slice& slice, double y, double coveredBottom) const;
};
