/*
 * Writes byte counts, percentages, plain numbers and days in the manner of a given language. ICU
 * does the formatting, with the locale derived from the language tag on each call, and the
 * functions share no changing state. When ICU fails, the caller gets a plain, unlocalized text
 * instead of an error, so each function returns something that can be shown.
 */
#include "language/ByteCountText.h"

#include "language/IcuLocale.h"
#include "language/LocalDigits.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// One size range: it applies from the given count upward, and the count is divided by the divisor
// before formatting. The table must run from largest to smallest, because the first match wins,
// and end with 0 so that every count finds a row.
struct Step {
  std::uint64_t from;
  double divisor;
  icu::MeasureUnit (*unit)();
  int fractionDigits;
  UNumberUnitWidth width;
};

// Plain bytes are spelled out: the short form has no plural ("0 byte").
const Step steps[] = {
    {1'000'000'000, 1e9, &icu::MeasureUnit::getGigabyte, 2, UNUM_UNIT_WIDTH_SHORT},
    {1'000'000, 1e6, &icu::MeasureUnit::getMegabyte, 1, UNUM_UNIT_WIDTH_SHORT},
    {1'000, 1e3, &icu::MeasureUnit::getKilobyte, 0, UNUM_UNIT_WIDTH_SHORT},
    {0, 1, &icu::MeasureUnit::getByte, 0, UNUM_UNIT_WIDTH_FULL_NAME},
};

// ICU calls do nothing once the status holds a failure, so this one check also covers the
// formatting done before it.
std::optional<std::string> utf8(const icu::number::FormattedNumber& formatted, UErrorCode& status) {
  icu::UnicodeString text = formatted.toString(status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  text.toUTF8String(out);
  return out;
}

} // namespace

std::string byteCountText(std::uint64_t bytes, std::string_view languageTag) {
  const icu::Locale locale = icuLocaleOf(languageTag);
  // 1,234,567 skips the gigabyte row, matches megabytes, becomes 1.234567 and is shown with 1.2.
  // The fraction digits are a maximum, so 2,000,000 shows 2 and not 2.0.
  for (const auto& step : steps) {
    if (bytes < step.from) continue;
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = icu::number::NumberFormatter::withLocale(locale)
                               .unit(step.unit())
                               .unitWidth(step.width)
                               .precision(icu::number::Precision::maxFraction(step.fractionDigits))
                               .formatDouble(static_cast<double>(bytes) / step.divisor, status);
    if (auto text = utf8(formatted, status)) return *text;
    // Smaller units are not tried after a failure; the plain byte count below is used.
    break;
  }
  return std::to_string(bytes) + " B";
}

// The fraction is scaled by 10 to the power 2, so 0.256 shows as 26 percent. Values above 1 are
// not capped, and NaN or infinity counts as 0.
std::string percentText(double fraction, std::string_view languageTag) {
  if (!std::isfinite(fraction)) fraction = 0;
  UErrorCode status = U_ZERO_ERROR;
  const auto formatted = icu::number::NumberFormatter::withLocale(icuLocaleOf(languageTag))
                             .unit(icu::NoUnit::percent())
                             .scale(icu::number::Scale::powerOfTen(2))
                             .precision(icu::number::Precision::maxFraction(0))
                             .formatDouble(fraction, status);
  if (auto text = utf8(formatted, status)) return *text;
  return std::to_string(static_cast<long long>(std::lround(fraction * 100))) + "%";
}

std::string countText(std::int64_t count, std::string_view languageTag) {
  UErrorCode status = U_ZERO_ERROR;
  const auto formatted = icu::number::NumberFormatter::withLocale(icuLocaleOf(languageTag)).formatInt(count, status);
  if (auto text = utf8(formatted, status)) return *text;
  return std::to_string(count);
}

std::string decimalText(double value, int maximumFractionDigits, std::string_view languageTag) {
  UErrorCode status = U_ZERO_ERROR;
  // Infinity and NaN skip ICU and are written by fmt. For the rest, thousands are not grouped, and
  // a negative digit limit counts as 0.
  if (std::isfinite(value)) {
    const auto formatted = icu::number::NumberFormatter::withLocale(icuLocaleOf(languageTag))
                               .grouping(UNUM_GROUPING_OFF)
                               .precision(icu::number::Precision::maxFraction(std::max(0, maximumFractionDigits)))
                               .formatDouble(value, status);
    if (auto text = utf8(formatted, status)) return *text;
  }
  return fmt::format("{}", value);
}

std::string languageDigits(std::string_view numbersText, std::string_view languageTag) {
  return localdigits::written(numbersText, localdigits::of(languageTag));
}

std::string dayText(std::string_view isoDay, std::string_view languageTag) {
  int year = 0, month = 0, day = 0;
  char rest = 0;
  const std::string text(isoDay);
  // The trailing %c detects leftovers: "2024-05-06" fills three fields, while "2024-05-06T10:00"
  // fills four and is returned as it came.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3 || month < 1 || month > 12 ||
      day < 1 || day > 31)
    return text;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icuLocaleOf(languageTag);
  // The day as it is written, in one zone both ways so it never moves to its neighbour.
  auto* zone = icu::TimeZone::getGMT();
  icu::GregorianCalendar calendar(*zone, locale, status);
  // A new calendar holds the current time; clearing it keeps the present seconds and milliseconds
  // out of the result.
  calendar.clear();
  // ICU counts months from 0, hence the subtraction.
  calendar.set(year, month - 1, day, 12, 0);
  const UDate when = calendar.getTime(status);
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, locale));
  if (U_FAILURE(status) || !format) return text;
  // Without this the format would use the system's zone, where noon GMT can already be the next
  // day, as at UTC+13. The zone belongs to ICU and must not be deleted.
  format->setTimeZone(*zone);
  icu::UnicodeString shown;
  format->format(when, shown);
  std::string out;
  shown.toUTF8String(out);
  return out.empty() ? text : out;
}
