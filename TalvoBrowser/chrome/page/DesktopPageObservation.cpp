/*
 * Translates between a page model and the chrome: a snapshot of its state, a stop, and a change
 * subscription. Each accepts a null page.
 */
#include "chrome/page/DesktopPageObservation.h"

#include "nembra/WebPageModel.h"

std::optional<DesktopPageState> desktopPageState(const nembra::WebPageModel* page) {
  if (!page) return std::nullopt;
  const auto& address = page->currentURL();
  // A failed load does not count as a plain http page, even when its address is http.
  const bool plain = address && address->lowercasedScheme() == "http" && !page->loadError();
  // A load can fail with no current address; the error's own address then still sets the last
  // field, while the address field stays false.
  const bool failedAddress = page->loadError() && page->loadError()->address;
  return DesktopPageState{page->canGoBack(),
                          page->canGoForward(),
                          page->isLoading(),
                          address.has_value(),
                          page->estimatedProgress(),
                          plain,
                          address.has_value() || failedAddress};
}

void stopDesktopPage(nembra::WebPageModel* page) {
  if (page) page->stop();
}

sigc::connection observeDesktopPage(nembra::WebPageModel* page, std::function<void()> onChange) {
  if (!page) return {};
  return page->events().changed.connect(std::move(onChange));
}
