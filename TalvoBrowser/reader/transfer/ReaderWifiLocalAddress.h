#pragma once
// The IPv4 address another device on the network reaches this computer at:
// the address of the default route's interface, else the first interface that
// is up and not loopback. Tests put their own provider in place.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

using ReaderWifiAddressProvider = std::function<std::optional<std::string>()>;

// The default route's interface in the text of /proc/net/route, if any.
std::optional<std::string> readerWifiDefaultRouteInterface(std::string_view routeTable);

// The system's answer (reads /proc/net/route and the interface list).
std::optional<std::string> readerWifiLocalIPv4Address();

// What new transfers use: readerWifiLocalIPv4Address unless a test replaced it.
ReaderWifiAddressProvider& readerWifiAddressProvider();
