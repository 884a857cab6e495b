#pragma once
// The touch address toolbar's arithmetic and decisions: which layout a
// window width gets, the row's fit test and slot widths, the loading line,
// the capsule's display text and which actions are enabled. Plain functions
// that the views draw from and tests call directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chrome/addresstoolbar/TalvoToolbarAction.h"

// Below this window width the touch layout (address toolbar at the bottom)
// replaces the desktop chrome.
inline constexpr int touchLayoutWidthLimit = 700;

enum class BrowserChromeLayout { touch, desktop };
BrowserChromeLayout browserChromeLayout(int windowWidth);

struct AddressToolbarMetrics {
  static constexpr double slotWidth = 48;
  static constexpr double moreWidth = 46;
  static constexpr double timeWidth = 55;
  static constexpr double spacerFitWidth = 46;
  static constexpr double minimumAddressWidth = 100;
  static constexpr double minimumFreeSpacerWidth = 5;
  static constexpr double pageInfoMinimumWidth = 46;
  static constexpr double rowHeight = 44;
  static constexpr double progressHeight = 3;
  static constexpr double leadingInset = 10;
  static constexpr double trailingInset = 6;
  static constexpr double verticalInset = 4.5;
  static constexpr double minimumProgress = 0.04;
  static constexpr double maximumProgress = 0.99;
};

// The widths the fit test counts: address 100, spacers 46, time 55, others 48.
double toolbarFitWidth(TalvoToolbarAction action);
// The row scrolls when the sum of fit widths exceeds the row width.
bool toolbarActionsOverflow(const TalvoToolbarActionList& actions, double rowWidth);
// The row width less every other slot, at least 100 (also for a result that is not a number).
double addressSlotWidth(const TalvoToolbarActionList& actions, double rowWidth);
// 46 with an address slot; else the free width shared by the spacers (0 without any).
double toolbarSpacerWidth(const TalvoToolbarActionList& actions, double rowWidth);
// The laid-out width of one slot in a row of that width.
double toolbarSlotWidth(TalvoToolbarAction action, const TalvoToolbarActionList& actions, double rowWidth);

// The share of the width the loading line covers: 0.04 ... 0.99 (0.04 for a value that is not a number).
double addressToolbarProgressFraction(double loadingProgress);

// The capsule's text: the internal home addresses show nothing, a leading
// "https://" then "http://" and one trailing "/" are dropped.
std::string addressDisplayText(std::string_view address);
// The padlock only stands before https addresses.
bool addressShowsSecureIcon(std::string_view address);

// The tabs button's number: the count within 0 ... 99, smaller type above 9.
struct ToolbarTabCountText {
  std::string text;
  bool isSmall = false;
  bool operator==(const ToolbarTabCountText&) const = default;
};
ToolbarTabCountText toolbarTabCountText(std::int64_t count);

// What decides whether a slot is enabled.
struct ToolbarEnablingState {
  bool isInternalHomePage = false;
  bool hasPageURL = false;
  bool canGoForward = false;
  bool isReaderModeTransitioning = false;
  bool isSavingPage = false;
  std::int64_t webFontScale = 100;
  bool operator==(const ToolbarEnablingState&) const = default;
};
bool isToolbarActionEnabled(TalvoToolbarAction action, const ToolbarEnablingState& state);
