/*
 * Works out the ad-block screen's sizes and its toast and failure reactions from the arguments
 * alone, so no call depends on an earlier one.
 */
#include "contentblocking/AdBlockScreenLayout.h"

#include <algorithm>
#include <set>

namespace {
constexpr int panelMaximumWidth = 760;
constexpr int panelOutset = 32;
constexpr double headerMinimumHeight = 74;
constexpr double headerPerTitlePoint = 2.2;
} // namespace

// A width of 800 leaves 768 and is capped at 760, 700 gives 668, and 20 gives 0 instead of a
// negative size. The height has no cap.
AdBlockPanelSize adBlockPanelSize(int areaWidth, int areaHeight) {
  return {std::min(panelMaximumWidth, std::max(0, areaWidth - panelOutset)), std::max(0, areaHeight - panelOutset)};
}

// The minimum holds up to a title of about 33.6: 19 gives 41.8 and so 74, while 38 gives 83.6.
double adBlockHeaderHeight(double titleFontSize) {
  return std::max(titleFontSize * headerPerTitlePoint, headerMinimumHeight);
}

AdBlockFontSizes AdBlockFontSizes::scaled(double textScale) {
  const double factor = textScale > 0 ? textScale : 1.0;
  return {baseTitle * factor, baseBody * factor, baseNote * factor, baseDomain * factor, baseDialogTitle * factor};
}

std::optional<std::string> adBlockToastAfterExpiry(const std::optional<std::string>& shown,
                                                   const std::string& expiring) {
  if (shown && *shown == expiring) return std::nullopt;
  return shown;
}

// An id missing from the earlier list counts as not failed before, so a list that arrives with an
// error is news; a changed error text on the same id is not.
bool hasNewlyFailedSubscription(const std::vector<AdBlockSubscription>& previous,
                                const std::vector<AdBlockSubscription>& next) {
  std::set<std::string> failedBefore;
  for (const auto& subscription : previous)
    if (subscription.lastError) failedBefore.insert(subscription.id);
  return std::any_of(next.begin(), next.end(), [&](const AdBlockSubscription& subscription) {
    return subscription.lastError && !failedBefore.contains(subscription.id);
  });
}
