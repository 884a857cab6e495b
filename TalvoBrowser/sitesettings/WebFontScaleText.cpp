/*
 * Formats a scale as a percent label and reads a typed scale back by hand, one digit at a time, so
 * that no blank, exponent or locale rule slips in.
 */
#include "sitesettings/WebFontScaleText.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>

#include "sitesettings/WebFontSettings.h"

std::string webFontPercentLabel(long long percent) { return fmt::format("{}%", percent); }

std::optional<int> parsedCustomWebFontScale(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Magnitudes up to 2^63 fit: the negative side reaches one further.
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  std::uint64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the sum cannot pass 2^63: after 922337203685477580 a digit 8
    // still fits exactly, while 9 is refused.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative && magnitude == limit) return std::nullopt;
  // Any minus sign is refused, even "-0"; "+120" and "0120" both give 120.
  if (negative || magnitude < WebFontSettings::minimumScale || magnitude > WebFontSettings::maximumScale)
    return std::nullopt;
  return static_cast<int>(magnitude);
}
