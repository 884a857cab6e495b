/*
 * Computes slot widths, display texts and enabled flags purely from the arguments, with no state
 * kept between calls. Widths come in two sets: fit widths decide whether the row scrolls, and
 * laid-out widths are what the row gives its slots. Free space goes to the address slot if there
 * is one, otherwise to the spacers in equal shares. Enabling first applies two lists of actions,
 * then the few conditions that belong to single actions.
 */
#include "chrome/addresstoolbar/AddressToolbarLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"

namespace {

using A = TalvoToolbarAction;
using M = AddressToolbarMetrics;

constexpr std::array disabledOnHomePage{
    A::refresh,  A::forward,        A::siteControls, A::saveBookmark, A::screenshot,   A::savePage,
    A::findPage, A::touch,          A::touchDirectionUpDown,          A::touchDirectionLeftRight,
    A::pageUp,   A::pageDown,       A::share,        A::saveEPUB,     A::font,         A::verticalLayout,
    A::readerMode, A::increaseFont, A::decreaseFont, A::desktop,      A::invertColor,  A::chatWithWeb,
    A::pageAI,   A::tasks,          A::boldFont,     A::translation,  A::googleInPlace, A::translateByParagraph,
    A::tts,      A::audioOnly,
};

// Every entry is in disabledOnHomePage as well. Refresh, forward, screenshot, findPage, desktop
// and invertColor are only in that list, so a missing URL alone does not disable them.
constexpr std::array needsPageURL{
    A::pageUp,       A::pageDown,     A::touch,     A::touchDirectionUpDown, A::touchDirectionLeftRight,
    A::siteControls, A::saveBookmark, A::share,     A::saveEPUB,             A::savePage,
    A::font,         A::verticalLayout, A::readerMode, A::increaseFont,      A::decreaseFont,
    A::chatWithWeb,  A::pageAI,       A::tasks,     A::boldFont,             A::translation,
    A::googleInPlace, A::translateByParagraph, A::tts, A::audioOnly,
};

// The limits themselves are reachable: at 50 only decreasing is disabled, at 300 only increasing.
constexpr std::int64_t minimumFontScale = 50;
constexpr std::int64_t maximumFontScale = 300;

template <std::size_t N> bool contains(const std::array<A, N>& set, A action) {
  return std::ranges::find(set, action) != set.end();
}

bool holds(const TalvoToolbarActionList& actions, A action) {
  return std::ranges::find(actions, action) != actions.end();
}

// Widths of the other slots when the address or a spacer is sized: spacers 46, time 55, the rest 48.
double countedWidth(A action) {
  if (isToolbarSpacer(action)) return M::spacerFitWidth;
  if (action == A::time) return M::timeWidth;
  return M::slotWidth;
}

} // namespace

BrowserChromeLayout browserChromeLayout(int windowWidth) {
  // The limit belongs to the desktop layout: 699 gives touch, 700 gives desktop.
  return windowWidth < touchLayoutWidthLimit ? BrowserChromeLayout::touch : BrowserChromeLayout::desktop;
}

double toolbarFitWidth(TalvoToolbarAction action) {
  return action == A::address ? M::minimumAddressWidth : countedWidth(action);
}

bool toolbarActionsOverflow(const TalvoToolbarActionList& actions, double rowWidth) {
  double sum = 0;
  for (const auto action : actions) sum += toolbarFitWidth(action);
  // An exact fit does not scroll. Address, time and more need 100 + 55 + 48 = 203, so a row of 203
  // fits and one of 202 overflows.
  return rowWidth < sum;
}

double addressSlotWidth(const TalvoToolbarActionList& actions, double rowWidth) {
  double others = 0;
  for (const auto action : actions)
    if (action != A::address) others += countedWidth(action);
  // With address, time and more in a row of 384, the others count 103 and the address gets 281. In
  // a row of 180 only 77 would remain, so it gets 100 and the row overflows.
  const double width = rowWidth - others;
  if (std::isnan(width) || width < M::minimumAddressWidth) return M::minimumAddressWidth;
  return width;
}

double toolbarSpacerWidth(const TalvoToolbarActionList& actions, double rowWidth) {
  // The address slot already takes all free width, and it counted each spacer at this same size.
  if (holds(actions, A::address)) return M::spacerFitWidth;
  const auto spacers = std::ranges::count_if(actions, isToolbarSpacer);
  // Also keeps the division below from dividing by zero.
  if (spacers == 0) return 0;
  double used = 0;
  for (const auto action : actions)
    if (!isToolbarSpacer(action)) used += action == A::time ? M::timeWidth : M::slotWidth;
  double free = rowWidth - used;
  // The minimum of 5 is for all spacers together, so two of them get 2.5 each. With room to spare,
  // share, time and more in a row of 400 use 151, and two spacers get 249 / 2 = 124.5 each.
  if (std::isnan(free) || free < M::minimumFreeSpacerWidth) free = M::minimumFreeSpacerWidth;
  return free / static_cast<double>(spacers);
}

double toolbarSlotWidth(TalvoToolbarAction action, const TalvoToolbarActionList& actions, double rowWidth) {
  if (action == A::address) return addressSlotWidth(actions, rowWidth);
  if (isToolbarSpacer(action)) return toolbarSpacerWidth(actions, rowWidth);
  if (action == A::time) return M::timeWidth;
  // Laid out at 46 but counted as 48 in the sums above, so a row with this button and an address
  // comes out 2 short; right alignment puts that gap before the first slot.
  if (action == A::more) return M::moreWidth;
  if (action == A::pageInfo) return M::pageInfoMinimumWidth;
  return M::slotWidth;
}

double addressToolbarProgressFraction(double loadingProgress) {
  // Tested first because std::clamp would hand a NaN back unchanged.
  if (std::isnan(loadingProgress)) return M::minimumProgress;
  return std::clamp(loadingProgress, M::minimumProgress, M::maximumProgress);
}

std::string addressDisplayText(std::string_view address) {
  auto text = ostrel::text::trimmingWhiteSpace(address);
  // The key serves only the comparison with the home addresses, which ignores letter case and
  // slashes at either end. The displayed text keeps its case.
  auto key = text;
  while (!key.empty() && key.front() == '/') key.remove_prefix(1);
  while (!key.empty() && key.back() == '/') key.remove_suffix(1);
  const auto lowered = foundation::asciiLowercased(key);
  if (lowered == "about:talvo-home" || lowered == "about:talvo-home-shortcuts" || lowered == "about:talvo-home-bookshelf")
    return {};
  if (text.starts_with("https://")) text.remove_prefix(8);
  if (text.starts_with("http://")) text.remove_prefix(7);
  if (text.ends_with('/')) text.remove_suffix(1);
  return std::string(text);
}

bool addressShowsSecureIcon(std::string_view address) {
  return foundation::asciiLowercased(ostrel::text::trimmingWhiteSpace(address)).starts_with("https://");
}

ToolbarTabCountText toolbarTabCountText(std::int64_t count) {
  constexpr std::int64_t largest = 99;
  constexpr std::int64_t largestSingleDigit = 9;
  // A count of 120 gives "99" in small type, 9 gives normal type, and a negative count gives "0".
  return {std::to_string(std::clamp<std::int64_t>(count, 0, largest)), count > largestSingleDigit};
}

bool isToolbarActionEnabled(TalvoToolbarAction action, const ToolbarEnablingState& state) {
  // The lists come before the switch and can only disable: forward on the home page stays off even
  // when the page could go forward.
  if (state.isInternalHomePage && contains(disabledOnHomePage, action)) return false;
  if (!state.hasPageURL && contains(needsPageURL, action)) return false;
  switch (action) {
  case A::forward: return state.canGoForward;
  case A::readerMode:
  case A::verticalLayout: return !state.isReaderModeTransitioning;
  case A::savePage: return !state.isSavingPage;
  case A::increaseFont: return state.webFontScale < maximumFontScale;
  case A::decreaseFont: return state.webFontScale > minimumFontScale;
  default: return true;
  }
}
