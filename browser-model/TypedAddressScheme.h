#pragma once
// The scheme of an address typed without one. Most sites answer over https;
// the machine itself, the local network and single-label names (a router, a
// development server) seldom have a certificate, so those start over plain
// http. An https attempt that fails in the TLS handshake may fall back to
// plain http, but only for an address typed without a scheme.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/URL.h"

namespace ostrel {

// Loopback, private-range and single-label hosts.
bool startsOverPlainHTTP(std::string_view host);

// A single-label name followed by a port ("myhost:3000"): an address, not a search.
bool isNameWithPort(std::string_view hostAndPort);

// The text with the scheme it starts with in front: "http://" when the host
// (up to the first "/", "?" or "#") starts over plain http, else "https://".
std::string withTypedScheme(std::string_view text);

// The same address over plain http; none unless it is an https address.
std::optional<foundation::URL> plainHTTPForm(const foundation::URL& url);

} // namespace ostrel
