/*
 * Converts addresses between the form people read and the ASCII form a URL parser takes.
 * asciiAddressText cuts typed text into scheme, user info, host, port and rest, sends a non-ASCII
 * host through IDNA and percent-encodes the other parts. displayedAddress goes the other way,
 * replacing only the host, and leaves to displayedHost whether the decoded name may be shown. That
 * decision uses one ICU checker, built on first use and shared by later calls.
 */
#include "browser-model/InternationalAddress.h"

#include <glib.h>
#include <unicode/uspoof.h>

#include <memory>

#include "foundation/AsciiText.h"
#include "foundation/HostName.h"
#include "foundation/URLParser.h"

namespace ostrel {
namespace {

struct SpoofCheckerClose {
  void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};
using SpoofChecker = std::unique_ptr<USpoofChecker, SpoofCheckerClose>;

bool isAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool hasPunycodeLabel(std::string_view host) {
  for (std::size_t start = 0; start < host.size();) {
    if (foundation::hasPrefixIgnoringAsciiCase(host.substr(start), "xn--")) return true;
    const auto dot = host.find('.', start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

bool isSchemeCharacter(char c, bool first) {
  return g_ascii_isalpha(c) || (!first && (g_ascii_isdigit(c) || c == '+' || c == '-' || c == '.'));
}

// The length of a leading "scheme://", else 0.
std::size_t schemePrefixLength(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSchemeCharacter(text[i], i == 0)) ++i;
  if (i == 0 || text.substr(i, 3) != "://") return 0;
  return i + 3;
}

void appendEncoded(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  // Works byte by byte, so "é" in UTF-8 becomes "%C3%A9". ASCII passes unchanged, "%" included, so
  // text that is already encoded is not encoded twice.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
}

// Where the port of an authority's "host:port" starts (at the ":"), else npos.
std::size_t portStart(std::string_view hostAndPort) {
  if (hostAndPort.starts_with('[')) {
    // Colons inside brackets belong to the address, so only one directly after "]" starts a port:
    // "[::1]:80" gives 5.
    const auto close = hostAndPort.find(']');
    return close != std::string_view::npos && close + 1 < hostAndPort.size() && hostAndPort[close + 1] == ':'
               ? close + 1
               : std::string_view::npos;
  }
  const auto colon = hostAndPort.rfind(':');
  if (colon == std::string_view::npos) return colon;
  for (const char c : hostAndPort.substr(colon + 1))
    if (!g_ascii_isdigit(c)) return std::string_view::npos;
  return colon;
}

const USpoofChecker* spoofChecker() {
  // The static is initialized once even when threads race for it. A failure is kept as well: later
  // calls get null without another attempt, and isSafeToShow then refuses every name.
  static const SpoofChecker checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    SpoofChecker made(uspoof_open(&status));
    if (U_FAILURE(status)) return SpoofChecker();
    uspoof_setRestrictionLevel(made.get(), USPOOF_HIGHLY_RESTRICTIVE);
    uspoof_setChecks(made.get(), USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS, &status);
    return U_FAILURE(status) ? SpoofChecker() : std::move(made);
  }();
  return checker.get();
}

// A label that looks like nothing but ASCII ("аррӏе" in Cyrillic, read as "apple").
bool passesForAscii(const USpoofChecker* checker, std::string_view label) {
  char skeleton[1024];
  UErrorCode status = U_ZERO_ERROR;
  // The skeleton replaces characters with the ones they resemble, so a non-ASCII label with a
  // purely ASCII skeleton can be read as an ASCII name.
  const int32_t length = uspoof_getSkeletonUTF8(checker, 0, label.data(), static_cast<int32_t>(label.size()), skeleton,
                                                sizeof skeleton, &status);
  // A skeleton that fails or does not fit the buffer counts as a look-alike, which makes the
  // caller refuse the label under an ASCII top-level domain.
  if (U_FAILURE(status) || length < 0 || length >= static_cast<int32_t>(sizeof skeleton)) return true;
  return isAscii(std::string_view(skeleton, static_cast<std::size_t>(length)));
}

bool isSafeToShow(std::string_view unicodeHost) {
  const USpoofChecker* checker = spoofChecker();
  if (!checker) return false;
  const auto lastDot = unicodeHost.rfind('.');
  // Without a dot, the whole host is tested as its own top level.
  const bool asciiTopLevel = isAscii(unicodeHost.substr(lastDot == std::string_view::npos ? 0 : lastDot + 1));
  std::string_view rest = unicodeHost;
  while (!rest.empty()) {
    const auto dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    if (isAscii(label)) continue;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t failed =
        uspoof_checkUTF8(checker, label.data(), static_cast<int32_t>(label.size()), nullptr, &status);
    // One failing label is enough to keep the whole host in punycode.
    if (U_FAILURE(status) || failed != 0) return false;
    if (asciiTopLevel && passesForAscii(checker, label)) return false;
  }
  return true;
}

} // namespace

std::optional<std::string> asciiAddressText(std::string_view typed) {
  // None stands both for nothing to convert and for text that cannot be converted, so a caller
  // cannot tell the two apart from the result.
  if (isAscii(typed)) return std::nullopt;
  std::size_t authorityStart = schemePrefixLength(typed);
  if (authorityStart > 0) {
    const auto scheme = foundation::asciiLowercased(typed.substr(0, authorityStart - 3));
    if (scheme != "http" && scheme != "https") return std::nullopt;
  } else {
    // Leading slashes are skipped to find the host, but they stay in the output, which starts with
    // a copy of everything before authorityStart.
    authorityStart = typed.find_first_not_of('/');
    if (authorityStart == std::string_view::npos) return std::nullopt;
  }
  const std::string_view afterScheme = typed.substr(authorityStart);
  const std::string_view authority = afterScheme.substr(0, afterScheme.find_first_of("/?#"));
  const std::string_view rest = afterScheme.substr(authority.size());
  // The last "@" ends the user info, so "a@b@host" has the host "host".
  const auto at = authority.rfind('@');
  const std::string_view userInfo = at == std::string_view::npos ? std::string_view() : authority.substr(0, at + 1);
  const std::string_view hostAndPort = authority.substr(userInfo.size());
  const auto port = portStart(hostAndPort);
  const std::string_view host = hostAndPort.substr(0, port);
  const std::string_view portText = port == std::string_view::npos ? std::string_view() : hostAndPort.substr(port);

  std::string out(typed.substr(0, authorityStart));
  appendEncoded(out, userInfo);
  if (isAscii(host)) {
    out += host;
  } else {
    const auto ascii = foundation::asciiHostName(host);
    if (!ascii) return std::nullopt;
    out += *ascii;
  }
  // Only digits make a port; anything else after the colon is encoded like the
  // rest, so what is handed on stays ASCII and the parser refuses it.
  appendEncoded(out, portText);
  appendEncoded(out, rest);
  return out;
}

std::string displayedHost(std::string_view host) {
  if (!hasPunycodeLabel(host)) return std::string(host);
  const auto unicode = foundation::unicodeHostName(host);
  if (!unicode || !isSafeToShow(*unicode)) return std::string(host);
  return *unicode;
}

std::string displayedAddress(std::string_view address) {
  const auto parts = foundation::detail::parseReference(address);
  if (!parts || !parts->host.present) return std::string(address);
  const std::string host(parts->host.in(address));
  const auto shownHost = displayedHost(host);
  if (shownHost == host) return std::string(address);
  // The parsed host is an offset and a length into the address, so the text on both sides is
  // carried over byte for byte.
  std::string shown(address.substr(0, parts->host.begin));
  shown += shownHost;
  shown += address.substr(parts->host.begin + parts->host.length);
  return shown;
}

} // namespace ostrel
