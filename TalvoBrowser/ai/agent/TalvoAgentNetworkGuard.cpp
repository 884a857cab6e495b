/*
 * Decides whether a host, an address or a URL lies in the local network, from its text where that
 * is enough and by a DNS lookup where it is a name. Host text loses its brackets, is read as IPv6
 * by GIO or as IPv4 by the parser here, and the resulting address goes to the built-in check or to
 * the caller's rule. NetworkGuard settles at construction whether its start is local; judge then
 * tries immediateVerdict and turns to the asynchronous resolver only when that gives no answer.
 */
#include "ai/agent/TalvoAgentNetworkGuard.h"

#include <gio/gio.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "ai/agent/TalvoAgentSpecialAddresses.h"
#include "foundation/AsciiText.h"
#include "runtime/GLibOwnership.h"

namespace talvoagent {

namespace {

// Gives one part more than there are separators, empty ones included: "1..2" yields "1", "" and
// "2", and an empty text yields one empty part. The parts are views, so the text must outlive
// them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// One part of an IPv4 address as the web reads it: decimal, 0x hexadecimal or 0 octal.
std::optional<std::uint64_t> ipv4Number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    // A leading zero means octal: "0177" is 127, while "08" is no number because 8 is no octal
    // digit. A lone "0" stays decimal.
    base = 8;
    part.remove_prefix(1);
  }
  // Only a bare "0x" is empty by now, and it counts as zero.
  if (part.empty()) return 0;
  // Twelve digits fit in 64 bits in each of the three bases, so the conversion below cannot
  // overflow.
  if (part.size() > 12) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, base);
  // The whole part must be used up, or "12ab" would pass as 12.
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> parseIPv4(std::string_view host) {
  auto parts = split(host, '.');
  // One trailing dot is allowed, so "127.0.0.1." is still read as an address.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.empty() || parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    auto number = ipv4Number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t index = 0; index + 1 < numbers.size(); ++index)
    if (numbers[index] > 255) return std::nullopt;
  // The last number fills all the bytes the earlier ones leave. For "127.1" that is 8 * (5 - 2) =
  // 24 bits, and the sum below is 1 + (127 << 24) = 0x7f000001. A single number gets 32 bits,
  // which is why the shift is done in 64.
  const std::size_t lastBits = 8 * (5 - numbers.size());
  if (numbers.back() >= (std::uint64_t{1} << lastBits)) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t index = 0; index + 1 < numbers.size(); ++index) address += numbers[index] << (8 * (3 - index));
  return static_cast<std::uint32_t>(address);
}

} // namespace

std::string_view hostWithoutBrackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

std::uint16_t portOf(const foundation::URL& url) {
  // A written port of 0 or above 65535 is passed over in favour of the scheme's default.
  if (const auto port = url.port(); port && *port > 0 && *port <= 65535) return static_cast<std::uint16_t>(*port);
  return url.lowercasedScheme() == "https" || url.lowercasedScheme() == "wss" ? 443 : 80;
}

// IPv6 in brackets or not, IPv4 in any form the web reads.
runtime::GObjectRef<GInetAddress> inetAddressOf(std::string_view hostText) {
  const auto host = hostWithoutBrackets(hostText);
  if (host.empty()) return {};
  if (host.find(':') != std::string_view::npos) {
    // GIO wants a null-terminated string, which a view does not promise.
    const std::string text(host);
    return runtime::GObjectRef<GInetAddress>::adopt(g_inet_address_new_from_string(text.c_str()));
  }
  const auto ipv4 = parseIPv4(host);
  if (!ipv4) return {};
  const guint8 bytes[4] = {static_cast<guint8>(*ipv4 >> 24), static_cast<guint8>(*ipv4 >> 16),
                           static_cast<guint8>(*ipv4 >> 8), static_cast<guint8>(*ipv4)};
  return runtime::GObjectRef<GInetAddress>::adopt(g_inet_address_new_from_bytes(bytes, G_SOCKET_FAMILY_IPV4));
}

// The bytes come in network order, so the first is the highest of the IPv4 number. An address of
// neither 4 nor 16 bytes counts as local, which keeps an unfamiliar family refused.
bool isLocalInetAddress(GInetAddress* address) {
  const auto size = g_inet_address_get_native_size(address);
  const auto* bytes = g_inet_address_to_bytes(address);
  if (size == 4) {
    return isSpecialIPv4((std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                         (std::uint32_t{bytes[2]} << 8) | bytes[3]);
  }
  if (size == 16) {
    std::array<std::uint8_t, 16> copy{};
    for (std::size_t index = 0; index < copy.size(); ++index) copy[index] = bytes[index];
    return isSpecialIPv6(copy);
  }
  return true;
}

bool isLocalNetworkHostText(std::string_view hostText) {
  // Case and trailing dots are removed first, so that "LocalHost." matches like "localhost".
  std::string host = foundation::asciiLowercased(hostWithoutBrackets(hostText));
  while (!host.empty() && host.back() == '.') host.pop_back();
  if (host.empty()) return false;
  return host == "localhost" || host.ends_with(".localhost") || host.ends_with(".local");
}

std::optional<bool> isLocalAddress(std::string_view hostText) {
  const auto address = inetAddressOf(hostText);
  if (!address) return std::nullopt;
  return isLocalInetAddress(address.get());
}

bool isLocalNetworkHost(const std::optional<std::string>& host) {
  if (!host || host->empty()) return false;
  return isLocalNetworkHostText(*host) || isLocalAddress(*host).value_or(false);
}

void resolvesToLocalNetwork(const std::string& host, GCancellable* cancellable,
                            std::function<void(std::optional<bool>)> completion, LocalAddressRule rule,
                            std::uint16_t port) {
  // Travels through the C callback as a raw pointer. The callback takes it back into a unique_ptr
  // at once, so it is freed on every path, cancellation included.
  struct Lookup {
    std::function<void(std::optional<bool>)> completion;
    LocalAddressRule rule;
    std::uint16_t port;
  };
  // The default resolver comes with a reference of ours; the lookup keeps its own.
  const auto resolver = runtime::GObjectRef<GResolver>::adopt(g_resolver_get_default());
  g_resolver_lookup_by_name_async(
      resolver.get(), host.c_str(), cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Lookup> lookup(static_cast<Lookup*>(data));
        runtime::GLibError error;
        GList* addresses = g_resolver_lookup_by_name_finish(G_RESOLVER(source), result, error.out());
        if (error) {
          if (!error.matches(G_IO_ERROR, G_IO_ERROR_CANCELLED)) lookup->completion(std::nullopt);
          return;
        }
        const bool answered = addresses != nullptr;
        bool local = false;
        for (GList* item = addresses; item; item = item->next) {
          auto* address = G_INET_ADDRESS(item->data);
          // One local answer is enough, even among public ones; once found, the rule is not asked
          // about the rest.
          local = local || (lookup->rule ? lookup->rule(address, lookup->port) : isLocalInetAddress(address));
        }
        g_resolver_free_addresses(addresses);
        lookup->completion(answered ? std::optional<bool>(local) : std::nullopt);
      },
      new Lookup{std::move(completion), std::move(rule), port});
}

// ---- the guard ---------------------------------------------------------------

NetworkGuard::NetworkGuard(const foundation::URL& start, LocalAddressRule localRule) : rule(std::move(localRule)) {
  // Runs after the rule is stored, because isLocal consults it. Nothing is resolved here: a start
  // whose name merely resolves to a local address does not count as local.
  localStart = isLocal(start);
}

std::optional<bool> NetworkGuard::isLocalLiteral(const foundation::URL& url) const {
  const auto host = url.lowercasedHost();
  if (!host || host->empty()) return std::nullopt;
  // Local names are settled before the rule is asked, so a custom rule cannot let "localhost"
  // through.
  if (isLocalNetworkHostText(*host)) return true;
  const auto address = inetAddressOf(*host);
  if (!address) return std::nullopt;
  return rule ? rule(address.get(), portOf(url)) : isLocalInetAddress(address.get());
}

bool NetworkGuard::refusesAddress(GInetAddress* address, std::uint16_t port) const {
  if (localStart) return false;
  return rule ? rule(address, port) : isLocalInetAddress(address);
}

bool NetworkGuard::isLocal(const foundation::URL& url) const { return isLocalLiteral(url).value_or(false); }

std::optional<NetworkGuard::Verdict> NetworkGuard::immediateVerdict(const foundation::URL& target) const {
  if (localStart) return Verdict::allowed;
  const auto host = target.lowercasedHost();
  // isLocalLiteral gives none both for a missing host and for a name. Catching the missing host
  // here is what lets judge dereference the host without a check.
  if (!host || host->empty()) return Verdict::unknown;
  if (auto local = isLocalLiteral(target)) return *local ? Verdict::local : Verdict::allowed;
  return std::nullopt;
}

void NetworkGuard::judge(const foundation::URL& target, GCancellable* cancellable,
                         std::function<void(Verdict)> completion) const {
  // The lookup below captures the completion and gets its own copy of the rule, not the guard, so
  // the guard need not outlive it.
  if (auto verdict = immediateVerdict(target)) return completion(*verdict);
  // A name: its addresses decide.
  resolvesToLocalNetwork(
      *target.lowercasedHost(), cancellable,
      [completion = std::move(completion)](std::optional<bool> local) {
        completion(!local ? Verdict::unknown : *local ? Verdict::local : Verdict::allowed);
      },
      rule, portOf(target));
}

} // namespace talvoagent
