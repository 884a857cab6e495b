#pragma once
// Where one page or two pages side by side go inside the reader's area: the
// page size pagination fills, each page's frame and the free pane behind it,
// avoiding divisions (a fold: also the gutter of a two-page spread),
// occlusions and an on-screen keyboard. Plain arithmetic in logical pixels.
#include <cstdint>
#include <optional>
#include <vector>

#include "reader/layout/ReaderGeometryTypes.h"

namespace reader {

struct ReaderSpreadGeometry {
  ReaderSize viewport;
  std::int64_t spreadCount = 1;
  double gap = 0;
  ReaderPoint contentOrigin;
  std::vector<ReaderRect> pageFrames;
  std::vector<ReaderRect> paneFrames;
  bool avoidsReservedRegions = false;

  bool operator==(const ReaderSpreadGeometry&) const = default;

  struct Insets {
    double leading = 0;
    double trailing = 0;
    double top = 0;
    double bottom = 0;
  };
  struct Division {
    ReaderRect frame;
    bool isVertical = false;
  };

  // The shortest page an even spread is given, however large the insets.
  static constexpr double minimumEvenPageHeight = 160;
  // The narrowest page beside a division when the caller gives no usable width.
  static constexpr double fallbackMinimumPageWidth = 120;

  static ReaderSpreadGeometry make(ReaderSize containerSize, std::int64_t spreadCount, Insets insets, double gap,
                                   double minimumPageWidth, const std::vector<ReaderRect>& divisionRegions,
                                   const std::vector<ReaderRect>& occlusionRegions);

  // A copy whose pages end above the keyboard.
  ReaderSpreadGeometry avoidingKeyboard(const std::optional<ReaderRect>& keyboardFrame, double pageBottomInset,
                                        double safeAreaBottom, double containerHeight) const;
  // How far the keyboard covers the page from below.
  static double keyboardOverlap(const std::optional<ReaderRect>& keyboardFrame, const ReaderRect& pageFrame,
                                double bottomInset);
  // The part of a keyboard-guide frame that really covers the container; a
  // bottom strip no taller than the bottom inset is no keyboard.
  static std::optional<ReaderRect> normalizedKeyboardFrame(const ReaderRect& frame, const ReaderRect& container,
                                                           double ignoringBottomInset);

  // Finite, not null and not infinite.
  static bool isUsable(const ReaderRect& rect);
  static ReaderSpreadGeometry evenSpread(std::int64_t spreadCount, ReaderSize containerSize, Insets insets, double gap);
  static std::optional<ReaderSpreadGeometry> hingeSpread(const std::vector<Division>& divisions,
                                                         const std::vector<ReaderRect>& occlusions,
                                                         const ReaderRect& content, double top, double bottom,
                                                         double minimumPageWidth);
  static ReaderSpreadGeometry singleFreePage(const std::vector<ReaderRect>& obstacles, const ReaderRect& content,
                                             double top, double bottom);
  static std::vector<ReaderRect> freeRects(const ReaderRect& rect, const std::vector<ReaderRect>& obstacles);
  static std::vector<ReaderRect> maximalRects(std::vector<ReaderRect> rects);
  static bool isPreferred(const ReaderRect& a, const ReaderRect& b);
  static ReaderRect pageFrame(const ReaderRect& free, double top, double bottom);
  static std::optional<ReaderRect> clip(const ReaderRect& rect, const ReaderRect& bounds);
};

} // namespace reader
