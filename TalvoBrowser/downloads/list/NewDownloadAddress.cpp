/*
 * Narrows typed text down to an http or https URL, giving up at the first test that fails. Scheme
 * and host come from the parsed URL, while the port is cut out of its text again by writtenPort.
 */
#include "downloads/list/NewDownloadAddress.h"

#include <charconv>

#include "browser-model/UnicodeText.h"
#include "foundation/PercentEncoding.h"

namespace {

constexpr std::int64_t lowestPort = 1;
constexpr std::int64_t highestPort = 65535;

// The port as written after the host ("" for none), so that a port out of
// range is told from no port at all.
std::string_view writtenPort(const foundation::URL& url) {
  std::string_view text = url.string();
  const auto start = text.find("//");
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start + 2);
  // Ends the text at the path, query or fragment, so a colon or @ further on is not taken for part
  // of the host.
  text = text.substr(0, text.find_first_of("/?#"));
  // Without this, "user:pw@host:80" would give the colon after "user".
  if (const auto at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return {};
    // "[::1]:8080" leaves ":8080"; the colons inside the brackets are skipped.
    text.remove_prefix(close + 1);
  } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    text.remove_prefix(colon);
  } else {
    return {};
  }
  return text.starts_with(':') ? text.substr(1) : std::string_view{};
}

} // namespace

std::optional<foundation::URL> validatedDownloadURL(std::string_view typed) {
  const auto text = ostrel::text::trimmingWhiteSpace(typed);
  auto url = foundation::URL::parse(text);
  if (!url || url->baseURL()) return std::nullopt;
  const auto scheme = url->lowercasedScheme();
  if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  const auto host = url->host();
  if (!host) return std::nullopt;
  const auto decoded = foundation::percentDecode(*host);
  if (!decoded || decoded->empty() || ostrel::text::containsWhiteSpace(*decoded)) return std::nullopt;
  if (const auto port = writtenPort(*url); !port.empty()) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so the end is compared too: "80a" reads as 80 but
    // is refused.
    if (error != std::errc() || end != port.data() + port.size() || value < lowestPort || value > highestPort)
      return std::nullopt;
  }
  return url;
}
