#pragma once
// Every panel of the window, named, for suites that open each of them in turn.
// The ones that follow an item of their own (a sign-in request, a book) show
// nothing without it.
#include <algorithm>
#include <utility>
#include <vector>

#include "window/BrowserPresentationState.h"

namespace testsupport {

// The library needs a collection to show and is walked on its own.
inline const std::vector<std::pair<const char*, BrowserPanel>> everyWindowPanel = [] {
  std::vector<std::pair<const char*, BrowserPanel>> panels{
#define TALVO_NAMED_PANEL(name, blocking) {#name, BrowserPanel::name},
      TALVO_BROWSER_PANELS(TALVO_NAMED_PANEL)
#undef TALVO_NAMED_PANEL
  };
  std::erase_if(panels, [](const auto& named) { return named.second == BrowserPanel::collection; });
  return panels;
}();

} // namespace testsupport
