#pragma once
// The task cards over the window: a card as large as its kind allows, kept
// 16 points from every edge, and nothing at all in a window too small.
#include "app/panels/PanelLayer.h"

enum class TalvoTaskCard { menu, customInput, progress };

struct TalvoTaskCardMetrics {
  // Room kept around a card, on each side.
  static constexpr int edgeMargin = 16;
  static constexpr double backdropOpacity = 0.22;
  static PanelSize maximumSize(TalvoTaskCard card);
};

PanelSize talvoTaskCardSize(TalvoTaskCard card, int areaWidth, int areaHeight);
