/*
 * Works out how large a task card may be in a given area, from a maximum per kind and a fixed
 * margin.
 */
#include "ai/tasks/TalvoTaskCardLayout.h"

#include <algorithm>

PanelSize TalvoTaskCardMetrics::maximumSize(TalvoTaskCard card) {
  switch (card) {
  case TalvoTaskCard::menu: return {520, 240};
  case TalvoTaskCard::customInput: return {640, 440};
  case TalvoTaskCard::progress: return {600, 500};
  }
  return {};
}

PanelSize talvoTaskCardSize(TalvoTaskCard card, int areaWidth, int areaHeight) {
  const auto maximum = TalvoTaskCardMetrics::maximumSize(card);
  constexpr int margins = 2 * TalvoTaskCardMetrics::edgeMargin;
  // A customInput card in an 800 by 300 area gets 640 by 268: 768 is cut to the maximum, 268 fits.
  return {std::clamp(areaWidth - margins, 0, maximum.width), std::clamp(areaHeight - margins, 0, maximum.height)};
}
