#pragma once
// Host names between the way people write them and the ASCII form on the wire
// (IDNA by UTS #46, non-transitional: "straße.de" stays apart from
// "strasse.de"). Hyphen positions are not checked, as the web's own URL
// parsing does not.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Lower-case ASCII with international labels as punycode; ideographic and
// full-width dots separate labels. None when a label is not a valid name.
std::optional<std::string> asciiHostName(std::string_view host);
// The Unicode form of a host whose labels may be punycode; none when one is invalid.
std::optional<std::string> unicodeHostName(std::string_view host);

} // namespace foundation
