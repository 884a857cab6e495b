#pragma once
// Where a host name or address points: the machine itself, the local network,
// or a single-label name that only a local resolver knows. Hosts are taken as
// a URL writes them (IPv6 addresses with or without their brackets), compared
// without regard to ASCII case, and never looked up.
#include <string_view>

namespace ostrel {

// "localhost", names under ".localhost", 127.0.0.0/8 and ::1.
bool isLoopbackHost(std::string_view host);

// Private, link-local and shared address space: 10/8, 172.16/12, 192.168/16,
// 169.254/16, 100.64/10, fc00::/7 and fe80::/10.
bool isPrivateNetworkHost(std::string_view host);

// A name without a dot that is no address ("router", "myhost").
bool isSingleLabelHost(std::string_view host);

} // namespace ostrel
