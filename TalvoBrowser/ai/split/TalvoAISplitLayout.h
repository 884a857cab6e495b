#pragma once
// The arrangement of a page and its AI pane in one area: the axis, the share
// of the first slot, the divider's drag and fling, and the rectangles of the
// two slots and the divider. Plain values and functions; the view draws them.
#include <compare>

enum class TalvoAISplitAxis { sideBySide, stacked };

struct TalvoAISplitMetrics {
  // The divider band along the split; the panes share what is left.
  static constexpr double dividerThickness = 16;
  static constexpr double minimumFraction = 0.2;
  static constexpr double maximumFraction = 0.8;
  static constexpr double resetFraction = 0.5;
  // One step of the divider's keys.
  static constexpr double keyStep = 0.1;
  // A page area at least this wide starts side by side.
  static constexpr double sideBySideMinimumWidth = 700;
  // How far a fling carries on: release velocity times this, in seconds.
  static constexpr double flingSeconds = 0.15;
};

struct TalvoAISplitRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const TalvoAISplitRect&) const = default;
};

struct TalvoAISplitFrames {
  TalvoAISplitRect first, divider, second;
  // The whole length along the split (divider included).
  double total = 0;
  bool operator==(const TalvoAISplitFrames&) const = default;
};

TalvoAISplitAxis talvoAISplitInitialAxis(double pageAreaWidth);
TalvoAISplitAxis otherAxis(TalvoAISplitAxis axis);
double clampSplitFraction(double fraction);
// The first slot's share while the divider is dragged by `dragTranslation`.
double effectiveSplitFraction(double fraction, double dragTranslation, double total);
TalvoAISplitFrames talvoAISplitFrames(TalvoAISplitAxis axis, double width, double height, double fraction,
                                      double dragTranslation);
// Where a released drag ends: the predicted end when it goes further than the pointer did.
double splitFlingDelta(double translation, double predictedTranslation);
double predictedSplitTranslation(double translation, double releaseVelocity);

// What one split keeps while it lives; nothing of it is stored.
struct TalvoAISplitState {
  TalvoAISplitAxis axis = TalvoAISplitAxis::sideBySide;
  bool isSwapped = false;
  double splitFraction = TalvoAISplitMetrics::resetFraction;
  double dragTranslation = 0;

  static TalvoAISplitState initial(TalvoAISplitAxis axis) {
    return {axis, false, TalvoAISplitMetrics::resetFraction, 0};
  }
  // The orientation button: the other axis, the middle again; a swap stays.
  void toggleAxis();
  void swap() { isSwapped = !isSwapped; }
  void dragChanged(double translation) { dragTranslation = translation; }
  void dragEnded(double translation, double predictedTranslation, double total);
  void step(int direction);

  bool operator==(const TalvoAISplitState&) const = default;
};
