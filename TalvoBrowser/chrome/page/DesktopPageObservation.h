#pragma once
// The few things the chrome reads of and does to a page model, in one place.
#include <functional>
#include <optional>

#include <sigc++/connection.h>

#include "chrome/commands/DesktopPageState.h"

namespace nembra {
class WebPageModel;
}

// The page's state now; none without a page.
std::optional<DesktopPageState> desktopPageState(const nembra::WebPageModel* page);

// Ends the page's running load.
void stopDesktopPage(nembra::WebPageModel* page);

// Calls onChange whenever the page publishes a change (main thread).
sigc::connection observeDesktopPage(nembra::WebPageModel* page, std::function<void()> onChange);
