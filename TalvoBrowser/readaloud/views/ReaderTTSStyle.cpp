/*
 * Supplies the panel's background colours, cuts a gradient into solid bands and installs the style
 * sheet. Each pair of neighbouring stops becomes one segment, and each segment is split into bands
 * by how far its colour channels move. The style sheet takes its fonts from ReaderTTSFaces, so a
 * face is changed there and not in the CSS text.
 */
#include "readaloud/views/ReaderTTSStyle.h"

#include "palvik/PalvikStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace readaloud {

ReaderTTSGradient readerTTSPanelGradient() { return {{98, 107, 108}, {88, 98, 99}, {62, 69, 70}}; }

namespace {

int mix(int from, int to, double share) { return static_cast<int>(std::lround(from + (to - from) * share)); }

// The channel that moves furthest sets the number of bands; the others change more slowly over the
// same bands.
int largestStep(const ReaderTTSColor& from, const ReaderTTSColor& to) {
  return std::max({std::abs(to.red - from.red), std::abs(to.green - from.green), std::abs(to.blue - from.blue)});
}

} // namespace

std::vector<ReaderTTSBand> readerTTSGradientBands(const ReaderTTSGradient& gradient, int height) {
  std::vector<ReaderTTSBand> bands;
  if (gradient.empty() || height <= 0) return bands;
  if (gradient.size() == 1) return {{0, height, gradient.front()}};
  const auto segments = static_cast<int>(gradient.size()) - 1;
  for (int segment = 0; segment < segments; ++segment) {
    const auto& from = gradient[static_cast<std::size_t>(segment)];
    const auto& to = gradient[static_cast<std::size_t>(segment) + 1];
    // Both edges are computed from the whole height, so rounding never leaves a gap: a height of
    // 101 in two segments gives 0 to 50 and 50 to 101.
    const int top = height * segment / segments;
    const int span = height * (segment + 1) / segments - top;
    // With fewer pixels than segments some get none: a height of 1 in two segments leaves the
    // first empty and gives the pixel to the second.
    if (span <= 0) continue;
    // One band per colour step, so that neighbours differ by one level at most.
    const int count = std::clamp(largestStep(from, to) + 1, 1, span);
    // The count is at most span, so each band is at least one pixel high. From {98, 107, 108} to
    // {88, 98, 99} the largest step is 10, which makes 11 bands where there is room.
    for (int band = 0; band < count; ++band) {
      const int bandTop = top + span * band / count;
      const int bandHeight = top + span * (band + 1) / count - bandTop;
      // The first band has the upper stop's colour and the last the lower stop's, so segments join
      // without a jump. A single band takes the upper colour, as count - 1 would be a division by
      // zero.
      const double share = count == 1 ? 0.0 : static_cast<double>(band) / (count - 1);
      bands.push_back({bandTop, bandHeight,
                       {mix(from.red, to.red, share), mix(from.green, to.green, share), mix(from.blue, to.blue, share)}});
    }
  }
  return bands;
}

void installReaderTTSStyle() {
  using app::cssFont;
  // The .tts-row.current rules are more specific than the plain .tts-row ones, so adding or
  // removing the one class switches a row's font, colour and padding. The button resets appear
  // twice because each is scoped to its own container, .tts-panel or .tts-floating-pill.
  palvik::installDisplayStyle("talvo-readaloud", Gdk::Display::get_default(), std::string(R"css(
.tts-panel { color: rgba(255,255,255,1); }
.tts-panel button { background: none; background-image: none; border: none; box-shadow: none; outline: none;
  color: inherit; padding: 0; min-height: 0; min-width: 0; }
.tts-panel button:disabled { opacity: 0.35; }
.tts-panel button:focus-visible { outline: 2px solid rgba(255,255,255,0.6); outline-offset: 1px; }
.tts-status-band { background-color: rgb(98,107,108); }
.tts-backdrop { background-color: rgba(0,0,0,0.16); }
.tts-chapter-line { )css" + cssFont(ReaderTTSFaces::chapterLine) + R"css( color: rgba(255,255,255,1); }
.tts-title-line { )css" + cssFont(ReaderTTSFaces::titleLine) + R"css( color: rgba(255,255,255,0.68); }
.tts-row { border-radius: 8px; padding: 4px 0; }
.tts-row .tts-row-text { )css" + cssFont(ReaderTTSFaces::row) + R"css( color: rgba(255,255,255,0.68); }
.tts-row.current { background-color: rgba(255,255,255,0.09); padding: 4px 8px; }
.tts-row.current .tts-row-text { )css" + cssFont(ReaderTTSFaces::spokenRow) + R"css( color: rgba(255,255,255,0.96); }
.tts-control { color: rgba(255,255,255,0.86); }
.tts-control-title { )css" + cssFont(ReaderTTSFaces::controlTitle) + R"css( }
.tts-transport { color: rgba(255,255,255,1); }
.tts-play-pause { background-color: white; border-radius: 9999px; color: rgba(88,96,99,0.74);
  box-shadow: 0 0 18px rgba(0,0,0,0.28); }
.tts-progress-pill { background-color: white; border-radius: 9999px; color: rgb(110,104,100);
  )css" + cssFont(ReaderTTSFaces::progress) + R"css( }
.tts-progress:focus-visible { outline: 2px solid rgba(255,255,255,0.6); }
.tts-floating-pill { background-color: rgba(94,94,92,0.7804); border-radius: 9999px; padding: 0 6px;
  box-shadow: 0 4px 12px rgba(0,0,0,0.24); }
.tts-floating-menu { color: rgba(255,255,255,0.88); }
.tts-floating-play { color: rgba(255,255,255,0.98); }
.tts-floating-stop { color: rgba(255,255,255,0.92); }
.tts-floating-pill button { background: none; background-image: none; border: none; box-shadow: none;
  padding: 0; min-height: 0; min-width: 0; }
)css"));
}

} // namespace readaloud
