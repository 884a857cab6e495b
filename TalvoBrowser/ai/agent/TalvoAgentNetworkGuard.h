#pragma once
// Keeps the browsing agent out of the local network when the user's page is
// public: host names and addresses judged by their text, addresses in any
// form (127.1, 2130706433, 0x7f000001, ::ffff:7f00:1) judged as addresses,
// and names resolved with every local answer refused.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GCancellable GCancellable;

namespace talvoagent {

// The text rules: localhost, ".local", "::1", names starting "fc", "fd" or
// "fe80:", and four-number dotted forms in 0, 10, 127, 169.254, 172.16-31 and 192.168.
bool isLocalNetworkHostText(std::string_view host);
// The host read as an IPv4 or IPv6 address in any form the web accepts;
// none when it is no address. True: loopback, private, link-local,
// unique-local or unspecified.
std::optional<bool> isLocalAddress(std::string_view host);
// Either of the above; an absent or empty host never is.
bool isLocalNetworkHost(const std::optional<std::string>& host);

// Resolves a name through the default GResolver. The completion runs once on
// the main loop: true when any answer is a local address, false when none
// is, none when the name did not resolve. Cancelled: the completion never runs.
void resolvesToLocalNetwork(const std::string& host, GCancellable* cancellable,
                            std::function<void(std::optional<bool>)> completion);

} // namespace talvoagent
