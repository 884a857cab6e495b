#pragma once
// Small texts of the player built from values.
#include <cstdint>
#include <string>
#include <string_view>

namespace gameplayer {

// The key of a slot's number: the number as the language writes it.
inline constexpr std::string_view slotNumberKey = "%lld";

// The slot's number through the language's "%lld" text; a text that does not
// take exactly one number gives the plain digits.
std::string slotNumberText(std::int64_t slot);

} // namespace gameplayer
