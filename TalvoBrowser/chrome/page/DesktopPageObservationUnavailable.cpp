#include "chrome/page/DesktopPageObservation.h"

// Built only while the page runtime is not part of the build: there are no pages.
std::optional<DesktopPageState> desktopPageState(const nembra::WebPageModel*) { return std::nullopt; }

void stopDesktopPage(nembra::WebPageModel*) {}

sigc::connection observeDesktopPage(nembra::WebPageModel*, std::function<void()>) { return {}; }
