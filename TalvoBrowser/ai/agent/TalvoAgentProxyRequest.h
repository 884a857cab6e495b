#pragma once
// The head a page's connection sends to the agent's connection guard before
// anything is relayed: a tunnel ("CONNECT host:port", for https and wss) or a
// plain request carrying the whole address in its first line (http, ws).
// Only this head is read; what follows it is relayed untouched. No I/O.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace talvoagent {

struct ProxyRequest {
  enum class Kind { tunnel, forward };
  Kind kind = Kind::tunnel;
  std::string host; // lowercased; an IPv6 address without brackets
  std::uint16_t port = 0;
  // For a plain request: the head the server gets, its address cut to the
  // path, the proxy's own headers taken out and one request per connection
  // (an upgrade keeps its own Connection header). Empty for a tunnel.
  std::string forwardedHead;
  // What the connection presented to the proxy itself (its Proxy-Authorization,
  // trimmed); never passed on.
  std::optional<std::string> proxyAuthorization;
  bool operator==(const ProxyRequest&) const = default;
};

enum class ProxyRequestError { malformed, unsupported, tooLarge };

// A head longer than this is refused before it ends.
inline constexpr std::size_t maximumProxyHeadBytes = 16 * 1024;
inline constexpr std::size_t maximumProxyHeaderCount = 100;

// The head's length, its blank line included; none while it has not ended.
std::optional<std::size_t> proxyHeadLength(std::string_view received);
// Reads one whole head (as proxyHeadLength measured it).
std::expected<ProxyRequest, ProxyRequestError> readProxyRequest(std::string_view head);

} // namespace talvoagent
