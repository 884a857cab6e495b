/*
 * Works out what the toolbar shows from the window's values and the page's state. The result
 * depends on the arguments alone and nothing is kept between calls.
 */
#include "chrome/toolbar/DesktopToolbarState.h"

#include <fmt/format.h>

#include <cmath>

double clampedLoadingProgress(double progress) {
  // NaN compares false with both limits below, so without this test it would be returned as it is.
  if (std::isnan(progress)) return 0;
  if (progress < 0) return 0;
  if (progress > 1) return 1;
  return progress;
}

std::string desktopSpeedText(std::int64_t accelerationPercent) {
  // Dividing as double keeps the hundredths: 125 gives "1.25x", where whole-number division would
  // give 1.
  return fmt::format("{:.2f}x", static_cast<double>(accelerationPercent) / 100.0);
}

DesktopToolbarState desktopToolbarState(const DesktopBrowserToolbarValues& values,
                                        const std::optional<DesktopPageState>& page) {
  // A null page ends the chain here, so the uses of page below that hang on this flag never read
  // an empty optional.
  const bool hasLoadedPage = values.isWebContentActive && page && page->hasCurrentURL;
  const bool loading = hasLoadedPage && page->isLoading;
  DesktopToolbarState state;
  // Back can be enabled with no page at all, when the window itself has something to leave.
  state.backEnabled = values.canLeaveWithBack || (values.isWebContentActive && page && page->canGoBack);
  state.forwardEnabled = values.isWebContentActive && page && page->canGoForward;
  state.showsStop = loading;
  state.reloadEnabled = values.isWebContentActive && page && page->canReload;
  state.speedEnabled = hasLoadedPage;
  state.siteControlsEnabled = values.canShowSiteControls;
  state.showsLoadingBar = loading;
  state.loadingFraction = loading ? clampedLoadingProgress(page->loadingProgress) : 0;
  state.speedText = desktopSpeedText(values.accelerationPercent);
  state.speedIsNormal = values.accelerationPercent == 100;
  state.showsError = values.inputError.has_value();
  state.showsNotSecure = hasLoadedPage && page->isNotSecure && !values.isEditingAddress;
  return state;
}
