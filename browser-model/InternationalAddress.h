#pragma once
// Addresses written with characters beyond ASCII: a host in any script and
// paths, queries and fragments in any language.
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// Typed text of an address made into what an RFC 3986 parser accepts: a host
// with non-ASCII characters through IDNA (punycode, its full-width and
// ideographic dots read as dots), every other non-ASCII byte percent-encoded.
// The text is taken as an http(s) address ("scheme://" or a bare host in
// front); none when it holds no non-ASCII character, when another scheme
// leads it, or when the host is no valid international name.
std::optional<std::string> asciiAddressText(std::string_view typed);

// An address as a person reads it: a host written in punycode shown in its
// own script when every label keeps to one script (or to the mixes a language
// writes, such as Han with kana), has no invisible characters and, under an
// ASCII top-level domain, cannot pass for an ASCII name. Anything else, and
// every address without punycode, comes back as given.
std::string displayedAddress(std::string_view address);
// A host name alone by the same rules: the window title and the error page
// show a host as the address field does.
std::string displayedHost(std::string_view host);

} // namespace ostrel
