#pragma once
// The key every per-site setting is filed under: the registrable domain of a
// host by the public suffix list, its private section included, so
// "alice.github.io" and "bob.github.io" are two sites and "news.example.co.uk"
// belongs to "example.co.uk".
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

// Lower case, in ASCII (an international name as punycode), without dots at
// either end. An IP address (an IPv6 one with its brackets), a single label
// and a public suffix itself are their own key; an empty host has none.
std::optional<std::string> siteKeyOfHost(std::string_view host);

} // namespace runtime
