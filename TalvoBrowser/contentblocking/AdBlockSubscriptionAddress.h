#pragma once
// The address of a filter list the user adds: typed text becomes a
// subscription address only when it is an absolute http or https URL with a
// host. The one check for the form and for the workspace that stores it.
#include <optional>
#include <string_view>

#include "foundation/URL.h"

// The text trimmed of Unicode white space at both ends and parsed; absent for
// any other scheme (in any letter case), a missing scheme or an empty host.
std::optional<foundation::URL> adBlockSubscriptionAddress(std::string_view text);

// A stored address is fetched only over these schemes.
bool isAdBlockSubscriptionAddress(const foundation::URL& url);

// Plain http: the list can be changed on its way.
bool isInsecureAdBlockSubscriptionAddress(const foundation::URL& url);
