#pragma once
// Which tab sits next to another: the tab swipe's neighbours and the tab that
// takes over when the selected one closes.
#include <optional>
#include <vector>

#include "browser-model/BrowserSession.h"

// The tab after (next) or before the selected one, wrapping round at either
// end; none with fewer than two tabs or when the selected id is not among them.
std::optional<foundation::UUID> neighbourTabID(const std::vector<ostrel::BrowserTab>& tabs,
                                               const foundation::UUID& selectedID, bool next);

// The tab a number key picks: 1 to 8 the tab at that place, 9 the last one
// however many there are; none when there is no tab at that place.
inline constexpr int lastTabNumber = 9;
std::optional<foundation::UUID> numberedTabID(const std::vector<ostrel::BrowserTab>& tabs, int number);

// The tab to select when the tab with the id closes: the nearest one after it
// of the same privacy, else the nearest one before it; none when no other tab
// shares its privacy (or the id is unknown), which leaves the choice to the session.
std::optional<foundation::UUID> tabSelectedAfterClosing(const std::vector<ostrel::BrowserTab>& tabs,
                                                        const foundation::UUID& closingID);
