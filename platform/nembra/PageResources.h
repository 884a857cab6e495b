#pragma once
// Our page-side scripts and style sheets, compiled into the library.
#include <string>
#include <string_view>

namespace nembra {

// Our scripts run in their own world, apart from the page's, so a page cannot
// change what they see nor post to their message handlers.
inline constexpr const char* scriptWorldName = "talvo";

// The text of a file under resources/ (for example "night-mode.css").
// Aborts when it is missing: that is a build fault, not a run-time condition.
const std::string& pageResource(std::string_view name);

} // namespace nembra
