/*
 * Classifies a host by its spelling alone. Each public check normalizes the text first; the
 * loopback and private checks then try it as IPv4 and after that as IPv6, where a mapped IPv4
 * address is judged by the IPv4 ranges. Text that fits none of the forms gives false.
 */
#include "browser-model/HostScope.h"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/AsciiText.h"

namespace ostrel {
namespace {

std::string normalized(std::string_view host) {
  // inet_pton takes no brackets, so "[::1]" has to become "::1" before the address checks.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // A fully qualified name may end in a dot.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return foundation::asciiLowercased(host);
}

std::optional<std::array<std::uint8_t, 4>> ipv4(const std::string& host) {
  std::array<std::uint8_t, 4> bytes{};
  if (inet_pton(AF_INET, host.c_str(), bytes.data()) != 1) return std::nullopt;
  return bytes;
}

std::optional<std::array<std::uint8_t, 16>> ipv6(const std::string& host) {
  std::array<std::uint8_t, 16> bytes{};
  if (inet_pton(AF_INET6, host.c_str(), bytes.data()) != 1) return std::nullopt;
  return bytes;
}

// The IPv4 address an IPv6 one maps (::ffff:a.b.c.d).
std::optional<std::array<std::uint8_t, 4>> mappedIPv4(const std::array<std::uint8_t, 16>& bytes) {
  for (int index = 0; index < 10; ++index)
    if (bytes[index] != 0) return std::nullopt;
  if (bytes[10] != 0xff || bytes[11] != 0xff) return std::nullopt;
  return std::array<std::uint8_t, 4>{bytes[12], bytes[13], bytes[14], bytes[15]};
}

bool isLoopbackIPv4(const std::array<std::uint8_t, 4>& a) { return a[0] == 127; }

bool isPrivateIPv4(const std::array<std::uint8_t, 4>& a) {
  return a[0] == 10 || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) || (a[0] == 192 && a[1] == 168) ||
         (a[0] == 169 && a[1] == 254) || (a[0] == 100 && a[1] >= 64 && a[1] <= 127);
}

} // namespace

bool isLoopbackHost(std::string_view text) {
  const auto host = normalized(text);
  // The leading dot in the suffix keeps a name such as "mylocalhost" from matching.
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  if (const auto v4 = ipv4(host)) return isLoopbackIPv4(*v4);
  if (const auto v6 = ipv6(host)) {
    if (const auto mapped = mappedIPv4(*v6)) return isLoopbackIPv4(*mapped);
    std::array<std::uint8_t, 16> loopback{};
    loopback[15] = 1;
    return *v6 == loopback;
  }
  return false;
}

bool isPrivateNetworkHost(std::string_view text) {
  const auto host = normalized(text);
  if (const auto v4 = ipv4(host)) return isPrivateIPv4(*v4);
  if (const auto v6 = ipv6(host)) {
    if (const auto mapped = mappedIPv4(*v6)) return isPrivateIPv4(*mapped);
    // The masks compare prefix bits only: 0xfe ignores the lowest bit, so fc and fd both match,
    // and 0xc0 keeps the top two bits of the second byte, so fe80 to febf match.
    return ((*v6)[0] & 0xfe) == 0xfc || ((*v6)[0] == 0xfe && ((*v6)[1] & 0xc0) == 0x80);
  }
  return false;
}

bool isSingleLabelHost(std::string_view text) {
  const auto host = normalized(text);
  // The colon test rules out IPv6 addresses. A name with one closing dot, such as "router.", still
  // passes because normalized has removed it.
  if (host.empty() || host.find('.') != std::string::npos || host.find(':') != std::string::npos) return false;
  // Digits alone are an address written as one number, not a name.
  return host.find_first_not_of("0123456789") != std::string::npos;
}

} // namespace ostrel
