#pragma once
// An address another program hands the browser (a link clicked there, a
// command-line argument), read as the address field reads a typed one: a host
// in any script and a path in any language are taken in their ASCII form.
#include <optional>
#include <string_view>

#include "foundation/URL.h"

namespace app {

// None for text that is no address at all.
std::optional<foundation::URL> incomingAddress(std::string_view text);

} // namespace app
