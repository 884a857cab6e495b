#include "sitesettings/H5SpeedSetting.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "runtime/UserDefaults.h"

namespace {

// What an integer read of a stored value gives: numbers lose their fraction,
// a text counts by its leading (signed) digits, anything else is 0.
std::int64_t storedInteger(const nlohmann::json& value) {
  constexpr double limit = 1e15; // far outside the allowed range, still exact
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_integer()) {
    return value.is_number_unsigned()
               ? static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX))
               : value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (std::isnan(number)) return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(number, -limit, limit)));
  }
  if (value.is_string()) {
    std::string_view text = value.get_ref<const std::string&>();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
      text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      negative = text.front() == '-';
      text.remove_prefix(1);
    }
    std::int64_t result = 0;
    for (char c : text) {
      if (c < '0' || c > '9') break;
      // Saturate: anything this large clamps to the top anyway.
      result = result > 100'000'000'000'000 ? result : result * 10 + (c - '0');
    }
    return negative ? -result : result;
  }
  return 0;
}

} // namespace

int H5SpeedSetting::clampedPercent(std::int64_t percent) {
  // Limit first so the arithmetic cannot overflow; the result is the same.
  const std::int64_t bounded = std::clamp<std::int64_t>(percent, -1'000'000, 1'000'000);
  const std::int64_t steps = bounded >= 0 ? (bounded + 2) / 5 : -((-bounded + 2) / 5);
  return static_cast<int>(std::clamp<std::int64_t>(steps * 5, minimumPercent, maximumPercent));
}

int H5SpeedSetting::storedPercent() {
  const auto stored = runtime::UserDefaults::standard().jsonValue(defaultsKey);
  if (!stored) return 100;
  return clampedPercent(storedInteger(*stored));
}

std::string H5SpeedSetting::label(std::int64_t percent) {
  // A multiple of 5 over 100 has at most two decimals: integer digits are exact.
  const int clamped = clampedPercent(percent);
  return fmt::format("{}.{:02}x", clamped / 100, clamped % 100);
}
