/*
 * Builds the text ids that tell one curl page or background from another, and maps a tap on the
 * page to an action. The functions keep no state: equal input gives an equal id or action.
 */
#include "reader/textreader/TextReaderCurlPages.h"

#include <cmath>

namespace reader {

namespace {

// Hundredths as integers: locale-free, and distinct rectangles stay distinct.
std::string rectText(const ReaderRect& rect) {
  // A width of 12.5 becomes "1250"; differences that vanish in rounding to hundredths do not
  // change the id.
  auto part = [](double value) { return std::to_string(std::llround(value * 100)); };
  return part(rect.x) + "," + part(rect.y) + "," + part(rect.width) + "," + part(rect.height);
}

constexpr double controlsZoneHeightShare = 0.8;

} // namespace

std::string curlPageID(const TextReaderCurlPageIdentity& id) {
  const std::string parts[] = {std::to_string(id.chunkIndex),
                               std::to_string(id.pageIndex),
                               std::to_string(id.spreadCount),
                               id.layoutID.empty() ? std::string("empty") : id.layoutID,
                               rectText(id.contentRect),
                               rectText(id.statusFrame),
                               std::to_string(id.themeRawValue),
                               std::to_string(id.backgroundTextureRawValue),
                               id.findQuery,
                               std::to_string(id.findMatchChunk),
                               std::to_string(id.findMatchLocation),
                               std::to_string(id.chapterCurrentPage),
                               std::to_string(id.chapterTotalPages)};
  std::string joined;
  for (const auto& part : parts) {
    // The first part is a number and never empty, so each later part gets its separator. An empty
    // findQuery leaves "::" and the parts after it keep their position.
    if (!joined.empty()) joined += ":";
    joined += part;
  }
  return joined;
}

std::string curlBackgroundID(std::int64_t themeRawValue, std::int64_t backgroundTextureRawValue) {
  return std::to_string(themeRawValue) + ":" + std::to_string(backgroundTextureRawValue);
}

ReaderNativeCurlTapAction curlTapAction(ReaderPoint location, ReaderSize size, const TextReaderCurlTapState& state) {
  // An open panel or find bar stops page taps from turning pages or raising the controls.
  if (state.panelOpen || state.findVisible) return ReaderNativeCurlTapAction::none;
  if (location.x < size.width / 3)
    return state.canTurnBackward ? ReaderNativeCurlTapAction::previous : ReaderNativeCurlTapAction::none;
  // On a page 900 wide and 1000 high, a tap at (450, 700) shows the controls, while (450, 850)
  // lies below 800 and falls through to the forward turn.
  if (location.x < 2 * size.width / 3 && location.y <= controlsZoneHeightShare * size.height)
    return ReaderNativeCurlTapAction::showControls;
  return state.canTurnForward ? ReaderNativeCurlTapAction::next : ReaderNativeCurlTapAction::none;
}

} // namespace reader
