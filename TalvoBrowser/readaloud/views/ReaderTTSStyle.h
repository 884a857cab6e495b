#pragma once
// The read-aloud views' look: literal colours, the same in light and dark.
#include <string>
#include <vector>

#include "app/style/InterfaceFace.h"
#include "reader/bookshelf/covers/ReaderBookCoverStyle.h"

namespace readaloud {

// The faces the panel draws with: its style sheet is written from them.
struct ReaderTTSFaces {
  static constexpr app::InterfaceFace row{17, Pango::Weight::BOLD};
  static constexpr app::InterfaceFace spokenRow{18, Pango::Weight::HEAVY};
  static constexpr app::InterfaceFace chapterLine{19, Pango::Weight::HEAVY};
  static constexpr app::InterfaceFace titleLine{13, Pango::Weight::BOLD};
  static constexpr app::InterfaceFace controlTitle{11, Pango::Weight::BOLD};
  static constexpr app::InterfaceFace progress{12, Pango::Weight::HEAVY};
  // The title on the header's cover, which the bookshelf's cover draws in its window layout.
  static constexpr app::InterfaceFace coverTitle{static_cast<int>(ReaderBookCoverMetrics::windowTitleFontSize),
                                                 Pango::Weight::ULTRABOLD};
  static std::vector<app::InterfaceFace> all() {
    return {row, spokenRow, chapterLine, titleLine, controlTitle, progress, coverTitle};
  }
};

// One stop of the panel's background, top to bottom.
struct ReaderTTSColor {
  int red = 0, green = 0, blue = 0;
  bool operator==(const ReaderTTSColor&) const = default;
};
using ReaderTTSGradient = std::vector<ReaderTTSColor>;

// What both callers give the panel.
ReaderTTSGradient readerTTSPanelGradient();

// A stretch of the panel's background in one colour.
struct ReaderTTSBand {
  int top = 0, height = 0;
  ReaderTTSColor colour;
  bool operator==(const ReaderTTSBand&) const = default;
};
// The gradient, stops evenly spaced top to bottom, as solid bands one colour
// step apart: what an 8-bit gradient shows anyway, and far cheaper to fill than
// a gradient where GL runs in software. Bands cover 0..height without gaps.
std::vector<ReaderTTSBand> readerTTSGradientBands(const ReaderTTSGradient& gradient, int height);

// Adds the views' style sheet to the default display once.
void installReaderTTSStyle();

} // namespace readaloud
