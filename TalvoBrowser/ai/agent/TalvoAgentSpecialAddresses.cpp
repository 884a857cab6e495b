#include "ai/agent/TalvoAgentSpecialAddresses.h"

#include <cstddef>

namespace talvoagent {

namespace {

struct IPv4Block {
  std::uint32_t base;
  int length;
};

constexpr std::uint32_t ipv4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

// The IPv4 special-purpose registry, multicast and the reserved space above it.
constexpr IPv4Block ipv4Blocks[] = {
    {ipv4(0, 0, 0, 0), 8},       // this network
    {ipv4(10, 0, 0, 0), 8},      // private
    {ipv4(100, 64, 0, 0), 10},   // shared address space (carrier-grade NAT, VPN overlays)
    {ipv4(127, 0, 0, 0), 8},     // loopback
    {ipv4(169, 254, 0, 0), 16},  // link-local
    {ipv4(172, 16, 0, 0), 12},   // private
    {ipv4(192, 0, 0, 0), 24},    // protocol assignments
    {ipv4(192, 0, 2, 0), 24},    // documentation
    {ipv4(192, 31, 196, 0), 24}, // AS112
    {ipv4(192, 52, 193, 0), 24}, // AMT
    {ipv4(192, 88, 99, 0), 24},  // 6to4 relay anycast
    {ipv4(192, 168, 0, 0), 16},  // private
    {ipv4(192, 175, 48, 0), 24}, // direct delegation AS112
    {ipv4(198, 18, 0, 0), 15},   // benchmarking
    {ipv4(198, 51, 100, 0), 24}, // documentation
    {ipv4(203, 0, 113, 0), 24},  // documentation
    {ipv4(224, 0, 0, 0), 4},     // multicast
    {ipv4(240, 0, 0, 0), 4},     // reserved, limited broadcast included
};

struct IPv6Block {
  std::array<std::uint8_t, 16> base;
  int length;
};

constexpr IPv6Block ipv6Blocks[] = {
    {{0x00, 0x64, 0xff, 0x9b, 0x00, 0x01}, 48},             // local-use NAT64
    {{0x01, 0x00}, 64},                                     // discard-only
    {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 64}, // dummy prefix
    {{0x20, 0x01, 0x00, 0x00}, 23},                         // protocol assignments, Teredo included
    {{0x20, 0x01, 0x0d, 0xb8}, 32},                         // documentation
    {{0x3f, 0xff, 0x00, 0x00}, 20},                         // documentation
    {{0x5f, 0x00}, 16},                                     // segment routing
    {{0xfc, 0x00}, 7},                                      // unique-local
    {{0xfe, 0x80}, 10},                                     // link-local
    {{0xfe, 0xc0}, 10},                                     // site-local, deprecated
    {{0xff, 0x00}, 8},                                      // multicast
};

bool inIPv6Block(const std::array<std::uint8_t, 16>& bytes, const IPv6Block& block) {
  for (int bit = 0; bit < block.length; ++bit) {
    const auto index = static_cast<std::size_t>(bit / 8);
    const auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
    if ((bytes[index] & mask) != (block.base[index] & mask)) return false;
  }
  return true;
}

std::uint32_t ipv4At(const std::array<std::uint8_t, 16>& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

bool zeroBetween(const std::array<std::uint8_t, 16>& bytes, std::size_t start, std::size_t end) {
  for (std::size_t index = start; index < end; ++index)
    if (bytes[index] != 0) return false;
  return true;
}

} // namespace

bool isSpecialIPv4(std::uint32_t address) {
  for (const auto& block : ipv4Blocks) {
    const std::uint32_t mask = block.length == 0 ? 0 : ~std::uint32_t{0} << (32 - block.length);
    if ((address & mask) == (block.base & mask)) return true;
  }
  return false;
}

bool isSpecialIPv6(const std::array<std::uint8_t, 16>& bytes) {
  // IPv4-mapped (::ffff:a.b.c.d): the IPv4 address itself.
  if (zeroBetween(bytes, 0, 10) && bytes[10] == 0xff && bytes[11] == 0xff) return isSpecialIPv4(ipv4At(bytes, 12));
  // The rest of ::/96: unspecified, loopback and the deprecated IPv4-compatible form.
  if (zeroBetween(bytes, 0, 12)) return true;
  // NAT64 well-known prefix 64:ff9b::/96: the IPv4 address it translates to.
  if (bytes[0] == 0x00 && bytes[1] == 0x64 && bytes[2] == 0xff && bytes[3] == 0x9b && zeroBetween(bytes, 4, 12))
    return isSpecialIPv4(ipv4At(bytes, 12));
  // 6to4 2002::/16: the IPv4 address of the site behind it.
  if (bytes[0] == 0x20 && bytes[1] == 0x02) return isSpecialIPv4(ipv4At(bytes, 2));
  for (const auto& block : ipv6Blocks)
    if (inIPv6Block(bytes, block)) return true;
  // Only global unicast (2000::/3) holds public hosts; everything else is reserved.
  return (bytes[0] & 0xe0) != 0x20;
}

} // namespace talvoagent
