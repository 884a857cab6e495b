#pragma once
// The special-purpose address blocks of IPv4 and IPv6: an address in any of
// them is no public host, so the agent counts it as the local network. IPv6
// forms that carry an IPv4 address (mapped, NAT64, 6to4) are judged by it as
// well, and count as public only when both say so.
#include <array>
#include <cstdint>

namespace talvoagent {

bool isSpecialIPv4(std::uint32_t address);
bool isSpecialIPv6(const std::array<std::uint8_t, 16>& bytes);

} // namespace talvoagent
