#pragma once
// The read-aloud views' look: literal colours, the same in light and dark.
#include <string>
#include <vector>

namespace readaloud {

// One stop of the panel's background, top to bottom.
struct ReaderTTSColor {
  int red = 0, green = 0, blue = 0;
  bool operator==(const ReaderTTSColor&) const = default;
};
using ReaderTTSGradient = std::vector<ReaderTTSColor>;

// What both callers give the panel.
ReaderTTSGradient readerTTSPanelGradient();
std::string readerTTSGradientCss(const ReaderTTSGradient& gradient);

// Adds the views' style sheet to the default display once.
void installReaderTTSStyle();

} // namespace readaloud
