/*
 * Turns a container size, insets and reserved regions into page and pane rectangles. make clips
 * the regions to the content area and picks one of three layouts: an even split when nothing is in
 * the way, two equal pages beside vertical divisions, or one page in the best free rectangle. The
 * last two cut obstacles out with freeRects and rank the rest with isPreferred. avoidingKeyboard
 * works afterwards on a finished geometry and returns a shortened copy. Nothing is kept between
 * calls.
 */
#include "reader/layout/ReaderSpreadGeometry.h"

#include <algorithm>
#include <cmath>

namespace reader {
namespace {

constexpr double narrowestGutter = 1;

// Both bounds are strict: against 0...800, a span of 800...900 is out, a line at 400 is in and a
// line at 0 is out.
bool spansOverlap(double low, double high, double boundLow, double boundHigh) {
  if (low == high) return low > boundLow && low < boundHigh;
  return high > boundLow && low < boundHigh;
}

std::vector<ReaderRect> sortedByPreference(std::vector<ReaderRect> rects) {
  std::stable_sort(rects.begin(), rects.end(), ReaderSpreadGeometry::isPreferred);
  return rects;
}

} // namespace

bool ReaderSpreadGeometry::isUsable(const ReaderRect& rect) { return rect.isFinite(); }

// Gives nullopt for a rectangle that is not finite as well as for two that do not meet, so callers
// need only one test.
std::optional<ReaderRect> ReaderSpreadGeometry::clip(const ReaderRect& rect, const ReaderRect& bounds) {
  if (!isUsable(rect) || !isUsable(bounds)) return std::nullopt;
  ReaderRect out;
  if (!intersection(rect.standardized(), bounds.standardized(), out)) return std::nullopt;
  return out;
}

ReaderSpreadGeometry ReaderSpreadGeometry::make(ReaderSize containerSize, std::int64_t spreadCount, Insets insets,
                                                double gap, double minimumPageWidth,
                                                const std::vector<ReaderRect>& divisionRegions,
                                                const std::vector<ReaderRect>& occlusionRegions) {
  // Only the side insets are taken off here. The top and bottom ones wait for pageFrame, so that
  // panes keep the full height: 1000 wide with insets 20 and 30 gives content from x 20, 950 wide.
  const ReaderRect content{insets.leading, 0, std::max(containerSize.width - insets.leading - insets.trailing, 0.0),
                           std::max(containerSize.height, 0.0)};
  const double gutter = std::isfinite(gap) ? std::max(gap, narrowestGutter) : narrowestGutter;

  std::vector<Division> divisions;
  for (const auto& region : divisionRegions) {
    if (!isUsable(region)) continue;
    const ReaderRect r = region.standardized();
    // A line has one positive side and stays; a point has none and is dropped.
    if (!(r.width > 0) && !(r.height > 0)) continue;
    // Edges that only touch do not count; a zero-width hinge line counts where it lies inside.
    if (!spansOverlap(r.minX(), r.maxX(), content.minX(), content.maxX()) ||
        !spansOverlap(r.minY(), r.maxY(), content.minY(), content.maxY()))
      continue;
    // A square region counts as horizontal, which rules out the two-page layout below.
    const bool vertical = r.width < r.height;
    ReaderRect widened = r;
    // Growing about the middle keeps the fold centred in the gutter: a line at x 500 with a gutter
    // of 20 becomes 490...510. Widening can push it past the content edge, hence the clip
    // afterwards.
    if (vertical) {
      const double width = std::max(r.width, gutter);
      widened = {r.midX() - width / 2, r.y, width, r.height};
    } else {
      const double height = std::max(r.height, gutter);
      widened = {r.x, r.midY() - height / 2, r.width, height};
    }
    if (auto clipped = clip(widened, content)) divisions.push_back({*clipped, vertical});
  }

  std::vector<ReaderRect> occlusions;
  // When the content is not finite, no occlusion is taken and clip refuses the divisions too, so
  // the even spread is used.
  if (isUsable(content))
    for (const auto& region : occlusionRegions) {
      if (!isUsable(region)) continue;
      ReaderRect out;
      if (intersection(region.standardized(), content, out)) occlusions.push_back(out);
    }

  // spreadCount and the plain gap between pages matter only on this path. Once a region reaches
  // the content, the regions decide whether there are two pages or one.
  if (divisions.empty() && occlusions.empty()) return evenSpread(spreadCount, containerSize, insets, gap);
  // The empty test is needed because all_of is true for an empty list, and occlusions alone give
  // no fold to put pages beside.
  const bool allVertical = !divisions.empty() && std::all_of(divisions.begin(), divisions.end(),
                                                             [](const Division& d) { return d.isVertical; });
  if (allVertical)
    if (auto hinge = hingeSpread(divisions, occlusions, content, insets.top, insets.bottom, minimumPageWidth))
      return *hinge;
  std::vector<ReaderRect> obstacles;
  for (const auto& d : divisions) obstacles.push_back(d.frame);
  obstacles.insert(obstacles.end(), occlusions.begin(), occlusions.end());
  return singleFreePage(obstacles, content, insets.top, insets.bottom);
}

ReaderSpreadGeometry ReaderSpreadGeometry::evenSpread(std::int64_t spreadCount, ReaderSize containerSize, Insets insets,
                                                      double gap) {
  const std::int64_t count = std::max<std::int64_t>(spreadCount, 1);
  // A single page, a negative gap or one that is not finite counts as no gap.
  const double usedGap = (gap >= 0 && spreadCount >= 2 && std::isfinite(gap)) ? gap : 0;
  // Two pages in 1000 with side insets of 20 and a gap of 40 get (1000 - 40 - 40) / 2 = 460 each,
  // at x 20 and 520. The floor of 1 keeps the width positive when insets and gaps use up the
  // container.
  const double pageWidth =
      std::max((containerSize.width - insets.leading - insets.trailing - usedGap * static_cast<double>(count - 1)) /
                   static_cast<double>(count),
               1.0);
  const double pageHeight = std::max(containerSize.height - insets.top - insets.bottom, minimumEvenPageHeight);
  ReaderSpreadGeometry geometry;
  for (std::int64_t i = 0; i < count; ++i) {
    const double x = insets.leading + (usedGap + pageWidth) * static_cast<double>(i);
    geometry.pageFrames.push_back({x, insets.top, pageWidth, pageHeight});
    geometry.paneFrames.push_back({x, 0, pageWidth, std::max(containerSize.height, 0.0)});
  }
  geometry.viewport = {pageWidth, pageHeight};
  geometry.spreadCount = spreadCount < 2 ? 1 : spreadCount;
  geometry.gap = usedGap;
  geometry.contentOrigin = {insets.leading, insets.top};
  geometry.avoidsReservedRegions = false;
  return geometry;
}

// Tries each free rectangle on the left with each on the right and keeps the pair giving the
// largest page. nullopt, when no pair is wide and tall enough, sends make on to singleFreePage.
std::optional<ReaderSpreadGeometry> ReaderSpreadGeometry::hingeSpread(const std::vector<Division>& divisions,
                                                                      const std::vector<ReaderRect>& occlusions,
                                                                      const ReaderRect& content, double top,
                                                                      double bottom, double minimumPageWidth) {
  if (divisions.empty()) return std::nullopt;
  // Several divisions act as one block from the leftmost edge to the rightmost, and the space
  // between them stays unused.
  double leftEdge = divisions.front().frame.minX();
  double rightEdge = divisions.front().frame.maxX();
  for (const auto& d : divisions) {
    leftEdge = std::min(leftEdge, d.frame.minX());
    rightEdge = std::max(rightEdge, d.frame.maxX());
  }
  const ReaderRect leftRegion{content.minX(), content.minY(), std::max(leftEdge - content.minX(), 0.0), content.height};
  const ReaderRect rightRegion{rightEdge, content.minY(), std::max(content.maxX() - rightEdge, 0.0), content.height};
  const auto lefts = sortedByPreference(freeRects(leftRegion, occlusions));
  const auto rights = sortedByPreference(freeRects(rightRegion, occlusions));
  const double narrowest = std::isfinite(minimumPageWidth) ? std::max(minimumPageWidth, 1.0) : fallbackMinimumPageWidth;

  double bestScore = 0;
  std::optional<ReaderSpreadGeometry> best;
  for (const auto& l : lefts)
    for (const auto& r : rights) {
      // Both pages get one size, as the geometry has a single viewport: the narrower width, and
      // the rows that both sides share after their insets. Sides that share no rows give a height
      // of zero or less and are skipped.
      const double w = std::min(l.width, r.width);
      const ReaderRect lp = pageFrame(l, top, bottom);
      const ReaderRect rp = pageFrame(r, top, bottom);
      const double y = std::max(lp.minY(), rp.minY());
      const double h = std::min(lp.maxY(), rp.maxY()) - y;
      if (w < narrowest || h <= 0) continue;
      const double score = w * h;
      // Being strict, this leaves a tie with the earlier pair, which the sorting put first.
      if (!(score > bestScore)) continue;
      bestScore = score;
      // Each page is centred in its own side, so the gap can exceed the fold. Sides 0...480 and
      // 520...920 give pages 400 wide at x 40 and 520, with a gap of 80.
      const ReaderRect leftPage{l.midX() - w / 2, y, w, h};
      const ReaderRect rightPage{r.midX() - w / 2, y, w, h};
      ReaderSpreadGeometry g;
      g.viewport = {w, h};
      g.spreadCount = 2;
      g.gap = rightPage.x - (leftPage.x + w);
      g.contentOrigin = {leftPage.x, y};
      g.pageFrames = {leftPage, rightPage};
      g.paneFrames = {l, r};
      g.avoidsReservedRegions = true;
      best = g;
    }
  return best;
}

ReaderSpreadGeometry ReaderSpreadGeometry::singleFreePage(const std::vector<ReaderRect>& obstacles,
                                                          const ReaderRect& content, double top, double bottom) {
  const auto free = sortedByPreference(freeRects(content, obstacles));
  // With no free space the geometry has no page and no pane, yet spreadCount stays 1. If only the
  // insets use up the height, the pane is kept without a page.
  const ReaderRect chosen = free.empty() ? ReaderRect{} : free.front();
  const ReaderRect page = pageFrame(chosen, top, bottom);
  ReaderSpreadGeometry g;
  g.viewport = page.isEmpty() ? ReaderSize{0, 0} : page.size();
  g.spreadCount = 1;
  g.gap = 0;
  g.contentOrigin = page.origin();
  if (!page.isEmpty()) g.pageFrames = {page};
  if (!chosen.isEmpty()) g.paneFrames = {chosen};
  g.avoidsReservedRegions = true;
  return g;
}

// Finds the largest free rectangles, which may overlap, by cutting one obstacle after another out
// of the pieces left so far. Without obstacles the whole rectangle comes back.
std::vector<ReaderRect> ReaderSpreadGeometry::freeRects(const ReaderRect& rect,
                                                        const std::vector<ReaderRect>& obstacles) {
  if (!isUsable(rect) || rect.isEmpty()) return {};
  std::vector<ReaderRect> pieces{rect.standardized()};
  for (const auto& obstacle : sortedByPreference(obstacles)) {
    std::vector<ReaderRect> next;
    for (const auto& piece : pieces) {
      ReaderRect cut;
      if (!isUsable(obstacle) || !isUsable(piece) || !intersection(obstacle.standardized(), piece, cut)) {
        next.push_back(piece);
        continue;
      }
      // The strips beside the cut keep the full height and those above and below the full width,
      // so they share corners. A hole at 40...60 both ways in a 100 by 100 piece leaves two strips
      // of 40 by 100 and two of 100 by 40. A cut flush with an edge gives a strip of no size,
      // dropped below.
      const ReaderRect parts[] = {
          {piece.minX(), piece.minY(), cut.minX() - piece.minX(), piece.height},
          {cut.maxX(), piece.minY(), piece.maxX() - cut.maxX(), piece.height},
          {piece.minX(), piece.minY(), piece.width, cut.minY() - piece.minY()},
          {piece.minX(), cut.maxY(), piece.width, piece.maxY() - cut.maxY()},
      };
      for (const auto& part : parts)
        if (part.width > 0 && part.height > 0) next.push_back(part);
    }
    pieces = maximalRects(std::move(next));
  }
  return pieces;
}

// A rectangle can only lie inside one of at least its own area. With the larger ones first,
// comparing with those already kept is enough.
std::vector<ReaderRect> ReaderSpreadGeometry::maximalRects(std::vector<ReaderRect> rects) {
  std::stable_sort(rects.begin(), rects.end(), isPreferred);
  std::vector<ReaderRect> kept;
  for (const auto& r : rects)
    if (std::none_of(kept.begin(), kept.end(), [&](const ReaderRect& k) { return k.contains(r); })) kept.push_back(r);
  return kept;
}

// Larger area first, then higher, further left, wider and taller. The four strips of 4000 from the
// example in freeRects come out as top, left, right, bottom.
bool ReaderSpreadGeometry::isPreferred(const ReaderRect& a, const ReaderRect& b) {
  if (a.area() != b.area()) return a.area() > b.area();
  if (a.minY() != b.minY()) return a.minY() < b.minY();
  if (a.minX() != b.minX()) return a.minX() < b.minX();
  if (a.width != b.width) return a.width > b.width;
  return a.height > b.height;
}

// The insets apply to the free rectangle itself, wherever it lies: y 200 and height 600 with
// insets 50 and 70 give y 250 and height 480. Clamping the top inset keeps the page's start within
// the rectangle.
ReaderRect ReaderSpreadGeometry::pageFrame(const ReaderRect& free, double top, double bottom) {
  const double topInset = std::isfinite(top) ? std::clamp(top, 0.0, std::max(free.height, 0.0)) : 0;
  const double bottomInset = (std::isfinite(bottom) && bottom >= 0) ? bottom : 0;
  return {free.minX(), free.minY() + topInset, free.width, std::max(free.height - topInset - bottomInset, 0.0)};
}

// Measures panes rather than pages, and the pane with the least room sets the height for all
// pages. For a pane 0...800 in a container of 800, bottom inset 40, safe area 20 and a keyboard
// from 500, the overlap is 280 and the page bottom 800 - 40 - 280 = 480.
ReaderSpreadGeometry ReaderSpreadGeometry::avoidingKeyboard(const std::optional<ReaderRect>& keyboardFrame,
                                                            double pageBottomInset, double safeAreaBottom,
                                                            double containerHeight) const {
  if (!keyboardFrame || pageFrames.empty()) return *this;
  std::optional<double> smallest;
  for (const auto& pane : paneFrames) {
    // The safe area is left out of the overlap only for a pane that reaches the container's
    // bottom.
    const double kept = containerHeight <= pane.maxY() ? safeAreaBottom : 0;
    ReaderRect cut;
    double overlap = 0;
    if (intersection(pane, *keyboardFrame, cut))
      overlap = std::max(pane.maxY() - std::max(kept, 0.0) - std::max(pane.minY(), keyboardFrame->minY()), 0.0);
    const double candidate = pane.maxY() - pageBottomInset - overlap;
    smallest = smallest ? std::min(*smallest, candidate) : candidate;
  }
  const double height = smallest ? std::max(*smallest - contentOrigin.y, 0.0) : 0;
  // Pages only ever get shorter here.
  if (height >= viewport.height) return *this;
  ReaderSpreadGeometry copy = *this;
  if (height > 0) {
    copy.viewport.height = height;
    for (auto& frame : copy.pageFrames) {
      frame.height = height;
      frame.width = copy.viewport.width;
    }
  } else {
    // The panes stay although no page fits.
    copy.viewport = {0, 0};
    copy.pageFrames.clear();
  }
  return copy;
}

// Counts down to the page's bottom less the inset, even if the keyboard ends higher up. A keyboard
// starting above the page counts from the page's top.
double ReaderSpreadGeometry::keyboardOverlap(const std::optional<ReaderRect>& keyboardFrame,
                                             const ReaderRect& pageFrame, double bottomInset) {
  ReaderRect cut;
  if (!keyboardFrame || !intersection(pageFrame, *keyboardFrame, cut)) return 0;
  return std::max(pageFrame.maxY() - std::max(bottomInset, 0.0) - std::max(pageFrame.minY(), keyboardFrame->minY()),
                  0.0);
}

std::optional<ReaderRect> ReaderSpreadGeometry::normalizedKeyboardFrame(const ReaderRect& frame,
                                                                        const ReaderRect& container,
                                                                        double ignoringBottomInset) {
  if (!frame.isFinite() || !(frame.width > 0) || !(frame.height > 0)) return std::nullopt;
  ReaderRect cut;
  if (!intersection(frame, container, cut)) return std::nullopt;
  // With an inset of 34, a strip at 766...800 of an 800 high container is dropped, while one of 40
  // is kept. A strip that ends above the bottom is kept however thin it is.
  if (container.maxY() <= cut.maxY() && cut.height <= std::max(ignoringBottomInset, 0.0)) return std::nullopt;
  return cut;
}

} // namespace reader
