#pragma once
// Keeps the browsing agent out of the local network when the user's page is
// public. Addresses in any form the web accepts (127.1, 2130706433,
// 0x7f000001, 0177.0.0.1, ::ffff:7f00:1) are judged as addresses; a name is
// judged by every address it resolves to, and one that does not resolve is
// refused, since where it leads cannot be known.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/URL.h"
#include "runtime/GLibOwnership.h"

typedef struct _GCancellable GCancellable;
typedef struct _GInetAddress GInetAddress;

namespace talvoagent {

// Names that always mean this machine or its network: localhost, its
// subdomains and ".local" names. Other names say nothing by their letters.
bool isLocalNetworkHostText(std::string_view host);
// The host read as an IPv4 or IPv6 address in any form the web accepts;
// none when it is no address. True: any special-purpose address
// (loopback, private, shared, link-local, documentation, multicast...).
std::optional<bool> isLocalAddress(std::string_view host);
// Either of the above; an absent or empty host never is.
bool isLocalNetworkHost(const std::optional<std::string>& host);
bool isLocalInetAddress(GInetAddress* address);
std::string_view hostWithoutBrackets(std::string_view host);
// The port a connection to the address goes to, the scheme's own when none is written.
std::uint16_t portOf(const foundation::URL& url);
// The host as an address, in any form the web accepts; null when it is a name.
runtime::GObjectRef<GInetAddress> inetAddressOf(std::string_view host);

// Which address and port count as the local network; tests name their own
// loopback ports. The standard rule judges the address alone; a rule given
// instead judges every address, written or resolved.
using LocalAddressRule = std::function<bool(GInetAddress* address, std::uint16_t port)>;

// Resolves a name through the default GResolver. The completion runs once on
// the main loop: true when any answer is a local address (by the rule, when
// one is given), false when none is, none when the name did not resolve.
// Cancelled: the completion never runs.
void resolvesToLocalNetwork(const std::string& host, GCancellable* cancellable,
                            std::function<void(std::optional<bool>)> completion, LocalAddressRule rule = {},
                            std::uint16_t port = 0);

// Where the agent may go from one start page.
class NetworkGuard {
public:
  enum class Verdict { allowed, local, unknown };

  explicit NetworkGuard(const foundation::URL& start, LocalAddressRule rule = {});

  // A start inside the local network may go anywhere.
  bool startIsLocal() const { return localStart; }
  // Whether a connection to this address and port is refused.
  bool refusesAddress(GInetAddress* address, std::uint16_t port) const;
  // The verdict when the address alone tells it: a local start, an address,
  // a local name; none for a name that must be resolved.
  std::optional<Verdict> immediateVerdict(const foundation::URL& target) const;
  // The verdict, resolving the name when needed. The completion runs once,
  // at once when immediateVerdict knows, else on the main loop (never once cancelled).
  void judge(const foundation::URL& target, GCancellable* cancellable, std::function<void(Verdict)> completion) const;

private:
  bool isLocal(const foundation::URL& url) const;
  std::optional<bool> isLocalLiteral(const foundation::URL& url) const;

  LocalAddressRule rule;
  bool localStart = false;
};

} // namespace talvoagent
