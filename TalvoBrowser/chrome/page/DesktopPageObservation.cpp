#include "chrome/page/DesktopPageObservation.h"

#include "nembra/WebPageModel.h"

std::optional<DesktopPageState> desktopPageState(const nembra::WebPageModel* page) {
  if (!page) return std::nullopt;
  return DesktopPageState{page->canGoBack(), page->canGoForward(), page->isLoading(), page->currentURL().has_value(),
                          page->estimatedProgress()};
}

void stopDesktopPage(nembra::WebPageModel* page) {
  if (page) page->stop();
}

sigc::connection observeDesktopPage(nembra::WebPageModel* page, std::function<void()> onChange) {
  if (!page) return {};
  return page->changed.connect(std::move(onChange));
}
