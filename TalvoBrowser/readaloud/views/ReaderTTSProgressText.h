#pragma once
// The arithmetic of the chapter progress bar: what fraction it draws, where
// the fill ends and the time pill sits, the fraction under the pointer, and
// the pill's text while a drag previews a position.
#include <optional>
#include <string>
#include <string_view>

namespace readaloud {

struct ReaderTTSProgressGeometry {
  double fillWidth = 0;  // from the leading edge
  double pillOffset = 0; // the pill's leading edge
};

// Limited to 0 ... 1; not a number counts as 0.
double clampedProgress(double progress);
// The drawn fraction: the drag's while one runs, else the controller's.
double displayedProgress(double progress, std::optional<double> dragProgress);
ReaderTTSProgressGeometry progressGeometry(double displayed, double barWidth, double labelWidth);
// The fraction under a pointer at x on a bar of the width; 0 on a bar of no width.
double fractionAt(double x, double barWidth);
// "m:s" or "h:m:s" as seconds; any other count of numbers gives none.
std::optional<int> clockSeconds(std::string_view text);
// The total of "elapsed/total" when it is a positive clock time.
std::optional<int> totalSeconds(std::string_view progressText);
// The pill's text: the controller's, or while dragging the time at the pointer over the total.
std::string timeLabelText(const std::string& progressText, std::optional<double> dragProgress, double displayed);

} // namespace readaloud
