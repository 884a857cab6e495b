#pragma once
// The ad-block screen's sizes and its two input reactions as plain functions:
// the panel from the window's area, the header from the title size, the five
// text sizes from the desktop's text scale, the toast's expiry and whether a
// change of the subscription list brings a new failure.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "contentblocking/AdBlockState.h"

struct AdBlockPanelSize {
  int width = 0;
  int height = 0;
  bool operator==(const AdBlockPanelSize&) const = default;
};

// min(760, max(0, W − 32)) × max(0, H − 32).
AdBlockPanelSize adBlockPanelSize(int areaWidth, int areaHeight);

// max(title size × 2.2, 74).
double adBlockHeaderHeight(double titleFontSize);

// Text sizes in pixels; the base values at the standard text size.
struct AdBlockFontSizes {
  static constexpr double baseTitle = 19;
  static constexpr double baseBody = 15;
  static constexpr double baseNote = 12;
  static constexpr double baseDomain = 17;
  static constexpr double baseDialogTitle = 18;

  double title = baseTitle;
  double body = baseBody;
  double note = baseNote;
  double domain = baseDomain;
  double dialogTitle = baseDialogTitle;

  // textScale: the desktop's text scale (1 = standard; not positive counts as 1).
  static AdBlockFontSizes scaled(double textScale);
  bool operator==(const AdBlockFontSizes&) const = default;
};

// How long a toast stays after it was shown.
inline constexpr std::chrono::milliseconds adBlockToastDuration{2000};

// The toast after the expiry of `expiring`, shown 2 s earlier: only that same
// text goes, so a newer toast keeps its own full time.
std::optional<std::string> adBlockToastAfterExpiry(const std::optional<std::string>& shown,
                                                   const std::string& expiring);

// A subscription of `next` has an error that it did not have in `previous`
// (matched by id); a list that keeps failing is no news.
bool hasNewlyFailedSubscription(const std::vector<AdBlockSubscription>& previous,
                                const std::vector<AdBlockSubscription>& next);
