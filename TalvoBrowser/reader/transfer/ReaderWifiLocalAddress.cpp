/*
 * Picks an IPv4 address of this machine for the transfer. The kernel's route table names the
 * interface of the default route, and the address of that interface wins over the first one found
 * on a running, non-loopback interface. Without a readable table or a matching interface, that
 * first address is used, and without either there is no address.
 */
#include "reader/transfer/ReaderWifiLocalAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <sstream>

#include "runtime/FileStorage.h"

namespace {

constexpr const char* routeTablePath = "/proc/net/route";
constexpr std::uintmax_t routeTableCap = 1 << 20;
constexpr std::string_view defaultDestination = "00000000";
constexpr unsigned routeUpFlag = 0x1;

std::optional<std::string> ipv4Of(const sockaddr* address) {
  // getifaddrs gives a null address for an interface that has none.
  if (!address || address->sa_family != AF_INET) return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  const auto* inet = reinterpret_cast<const sockaddr_in*>(address);
  if (!inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text)) return std::nullopt;
  return std::string(text);
}

} // namespace

std::optional<std::string> readerWifiDefaultRouteInterface(std::string_view routeTable) {
  std::istringstream lines{std::string(routeTable)};
  std::string line;
  std::getline(lines, line); // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway, flags;
    if (!(fields >> interface >> destination >> gateway >> flags)) continue;
    unsigned flagBits = 0;
    try {
      // The flags are hexadecimal text: "0003" becomes 3, whose lowest bit marks the route as up.
      // stoul throws on text that does not begin with a number, and that line is skipped.
      flagBits = static_cast<unsigned>(std::stoul(flags, nullptr, 16));
    } catch (...) {
      continue;
    }
    if (destination == defaultDestination && (flagBits & routeUpFlag)) return interface;
  }
  return std::nullopt;
}

std::optional<std::string> readerWifiLocalIPv4Address() {
  std::optional<std::string> routeInterface;
  if (const auto table = runtime::readWholeFile(routeTablePath, routeTableCap))
    routeInterface = readerWifiDefaultRouteInterface(*table);
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> routed, firstUp;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    const auto address = ipv4Of(entry->ifa_addr);
    if (!address) continue;
    if (!firstUp) firstUp = address;
    if (!routed && routeInterface && entry->ifa_name && *routeInterface == entry->ifa_name) routed = address;
  }
  freeifaddrs(list);
  return routed ? routed : firstUp;
}

// Returns a reference to one shared provider, so assigning through it changes what later starts
// use in a service without a provider of its own.
ReaderWifiAddressProvider& readerWifiAddressProvider() {
  static ReaderWifiAddressProvider provider = readerWifiLocalIPv4Address;
  return provider;
}
