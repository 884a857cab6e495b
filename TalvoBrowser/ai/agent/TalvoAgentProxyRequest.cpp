/*
 * Reads the head of a request sent to a proxy and turns it into either a tunnel to a host and port
 * or a plain request rewritten for the server itself. The caller first finds the end of the head
 * with proxyHeadLength, then passes exactly those bytes to readProxyRequest. That checks size,
 * request line and headers before it looks at the target, so both kinds of request meet the same
 * checks. Proxy credentials are handed back separately for the caller to judge and are left out of
 * the forwarded head.
 */
#include "ai/agent/TalvoAgentProxyRequest.h"

#include <charconv>
#include <vector>

#include "foundation/AsciiText.h"

namespace talvoagent {

namespace {

using Error = ProxyRequestError;

bool isTokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Used for the method and for header names. As neither space nor tab is a token character, "Host :
// a" is refused along with folded lines.
bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!isTokenCharacter(c)) return false;
  return true;
}

// Printable ASCII and tabs: no line breaks, no other control bytes.
bool isFieldValue(std::string_view text) {
  for (const char c : text) {
    // The cast matters where char is signed: bytes from 0x80 up would turn negative and be taken
    // for control bytes. Here they pass, while isVisible refuses them.
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte == 0x7f)) return false;
  }
  return true;
}

bool isVisible(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f) return false;
  }
  return true;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Has no capitals because readAuthority lowercases the host before asking.
bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

std::optional<std::uint16_t> portNumber(std::string_view text) {
  // Five digits cannot overflow the value, and the range check below then refuses 0 and anything
  // above 65535.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

struct Authority {
  std::string host;
  std::optional<std::uint16_t> port;
};

// "host", "host:port", "[v6]" or "[v6]:port"; no user, no empty parts.
std::optional<Authority> readAuthority(std::string_view text) {
  Authority authority;
  std::string_view rest;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const auto address = text.substr(1, close - 1);
    // The longest IPv6 text, one with an IPv4 tail, has 45 characters.
    if (address.empty() || address.size() > 45 || address.find(':') == std::string_view::npos) return std::nullopt;
    for (const char c : address)
      if (!isHexDigit(c) && c != ':' && c != '.') return std::nullopt;
    // The host is kept without its brackets, so "[::1]:80" gives "::1" and port 80.
    authority.host = foundation::asciiLowercased(address);
    rest = text.substr(close + 1);
  } else {
    const auto colon = text.find(':');
    authority.host = foundation::asciiLowercased(text.substr(0, colon));
    // The rest keeps its colon, so "host:" leaves ":" and is refused for its empty port instead of
    // passing as a host without one. "a:1:2" leaves ":1:2", which is no port either.
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    if (authority.host.empty() || authority.host.size() > 253) return std::nullopt;
    for (const char c : authority.host)
      if (!isHostCharacter(c)) return std::nullopt;
  }
  if (rest.empty()) return authority;
  // After a closing bracket only a port may follow, so "[::1]80" is refused.
  if (!rest.starts_with(':')) return std::nullopt;
  authority.port = portNumber(rest.substr(1));
  if (!authority.port) return std::nullopt;
  return authority;
}

// Splits at CRLF only. A lone CR or LF stays inside its line, where the later character checks
// refuse it. The blank line that ends the head comes out as a last, empty entry.
std::vector<std::string_view> headLines(std::string_view head) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < head.size()) {
    const auto end = head.find("\r\n", start);
    if (end == std::string_view::npos) break;
    lines.push_back(head.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

} // namespace

std::optional<std::size_t> proxyHeadLength(std::string_view received) {
  const auto end = received.find("\r\n\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  return end + 4;
}

std::expected<ProxyRequest, ProxyRequestError> readProxyRequest(std::string_view head) {
  if (head.size() > maximumProxyHeadBytes) return std::unexpected(Error::tooLarge);
  // The first blank line must be the very end: an unfinished head fails, and so does one with body
  // bytes behind it.
  if (proxyHeadLength(head) != head.size()) return std::unexpected(Error::malformed);
  const auto lines = headLines(head);
  // The request line, the headers and the blank line that ends them.
  if (lines.size() < 2 || !lines.back().empty()) return std::unexpected(Error::malformed);
  // The two lines not counted are the request line and the blank one; the check above keeps this
  // subtraction from wrapping.
  if (lines.size() - 2 > maximumProxyHeaderCount) return std::unexpected(Error::tooLarge);

  const auto requestLine = lines.front();
  const auto firstSpace = requestLine.find(' ');
  const auto lastSpace = requestLine.rfind(' ');
  // At least two separate spaces are needed. With more than two, the extras land in the target,
  // and isVisible refuses them.
  if (firstSpace == std::string_view::npos || firstSpace == lastSpace) return std::unexpected(Error::malformed);
  const auto method = requestLine.substr(0, firstSpace);
  const auto target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  const auto version = requestLine.substr(lastSpace + 1);
  if (!isToken(method) || method.size() > 32 || !isVisible(target) || target.empty())
    return std::unexpected(Error::malformed);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::unexpected(Error::malformed);

  // Both are views into the head and are used only before this call returns. The line is kept
  // whole so that it can be forwarded exactly as it came.
  struct Header {
    std::string_view name;
    std::string_view line;
  };
  std::vector<Header> headers;
  bool upgrades = false;
  ProxyRequest request;
  for (std::size_t index = 1; index + 1 < lines.size(); ++index) {
    const auto line = lines[index];
    const auto colon = line.find(':');
    // A folded line (starting with white space) is refused with the rest.
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)) || !isFieldValue(line))
      return std::unexpected(Error::malformed);
    const auto name = line.substr(0, colon);
    headers.push_back({name, line});
    upgrades = upgrades || foundation::equalsIgnoringAsciiCase(name, "upgrade");
    if (foundation::equalsIgnoringAsciiCase(name, "proxy-authorization")) {
      // Two answers to the proxy are no answer.
      if (request.proxyAuthorization) return std::unexpected(Error::malformed);
      request.proxyAuthorization = std::string(foundation::trimmingCharacters(line.substr(colon + 1), " \t"));
    }
  }

  // Methods are case-sensitive, so only capitals open a tunnel. The port must be written, as there
  // is no scheme here to supply a default, and forwardedHead gets nothing.
  if (method == "CONNECT") {
    const auto authority = readAuthority(target);
    if (!authority || !authority->port) return std::unexpected(Error::malformed);
    request.kind = ProxyRequest::Kind::tunnel;
    request.host = authority->host;
    request.port = *authority->port;
    return request;
  }

  std::size_t schemeLength = 0;
  if (foundation::hasPrefixIgnoringAsciiCase(target, "http://")) {
    schemeLength = 7;
  } else if (foundation::hasPrefixIgnoringAsciiCase(target, "ws://")) {
    schemeLength = 5;
  } else {
    // Origin-form, "*", https in the clear: nothing a page's session sends here.
    return std::unexpected(Error::unsupported);
  }
  const auto afterScheme = target.substr(schemeLength);
  const auto pathStart = afterScheme.find_first_of("/?#");
  const auto authorityText = afterScheme.substr(0, pathStart);
  auto path = pathStart == std::string_view::npos ? std::string_view() : afterScheme.substr(pathStart);
  // A fragment is never part of a request, so a target that carries one is refused, not trimmed.
  if (path.find('#') != std::string_view::npos) return std::unexpected(Error::malformed);
  // User details fail here as well: "user@host" has a character no host may have, and
  // "user:pw@host" has no valid port.
  const auto authority = readAuthority(authorityText);
  if (!authority) return std::unexpected(Error::malformed);
  request.kind = ProxyRequest::Kind::forward;
  request.host = authority->host;
  request.port = authority->port.value_or(80);

  std::string& forwarded = request.forwardedHead;
  forwarded.reserve(head.size() + 32);
  forwarded.append(method).append(" ");
  if (!path.starts_with('/')) forwarded.append("/");
  forwarded.append(path).append(" ").append(version).append("\r\n");
  // The server is told the host the address names, whatever Host the page sent.
  forwarded.append("Host: ").append(authorityText).append("\r\n");
  for (const auto& header : headers) {
    const auto name = foundation::asciiLowercased(header.name);
    // Host was written above and must not appear twice. The other two are meant for the proxy, and
    // passing them on would show its credentials to the server.
    if (name == "host" || name == "proxy-connection" || name == "proxy-authorization") continue;
    // An upgrade such as a WebSocket handshake needs its Connection header to reach the server.
    // Otherwise the page's own connection headers are dropped, and the line added after the loop
    // asks the server to close once it has answered.
    if (!upgrades && (name == "connection" || name == "keep-alive")) continue;
    forwarded.append(header.line).append("\r\n");
  }
  if (!upgrades) forwarded.append("Connection: close\r\n");
  forwarded.append("\r\n");
  return request;
}

} // namespace talvoagent
