#pragma once
#include <optional>
#include <string_view>

namespace ostrel {

enum class TabPrivacy { standard, privateBrowsing };

std::string_view toRaw(TabPrivacy privacy);
// Exactly "standard" or "privateBrowsing"; anything else gives nullopt.
std::optional<TabPrivacy> tabPrivacyFromRaw(std::string_view raw);

} // namespace ostrel
