#include "language/ByteCountText.h"

#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include <cmath>
#include <optional>

namespace {

struct Step {
  std::uint64_t from;
  double divisor;
  icu::MeasureUnit (*unit)();
  int fractionDigits;
  // Whole bytes take the unit's full name, so the plural shows ("1 byte", "592 bytes").
  UNumberUnitWidth width = UNUM_UNIT_WIDTH_SHORT;
};

const Step steps[] = {
    {1'000'000'000, 1e9, &icu::MeasureUnit::getGigabyte, 2},
    {1'000'000, 1e6, &icu::MeasureUnit::getMegabyte, 1},
    {1'000, 1e3, &icu::MeasureUnit::getKilobyte, 0},
    {0, 1, &icu::MeasureUnit::getByte, 0, UNUM_UNIT_WIDTH_FULL_NAME},
};

icu::Locale localeOf(std::string_view languageTag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(
      icu::StringPiece(languageTag.data(), static_cast<int32_t>(languageTag.size())), status);
  return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}

std::optional<std::string> utf8(const icu::number::FormattedNumber& formatted, UErrorCode& status) {
  icu::UnicodeString text = formatted.toString(status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  text.toUTF8String(out);
  return out;
}

} // namespace

std::string byteCountText(std::uint64_t bytes, std::string_view languageTag) {
  const icu::Locale locale = localeOf(languageTag);
  for (const auto& step : steps) {
    if (bytes < step.from) continue;
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = icu::number::NumberFormatter::withLocale(locale)
                               .unit(step.unit())
                               .unitWidth(step.width)
                               .precision(icu::number::Precision::maxFraction(step.fractionDigits))
                               .formatDouble(static_cast<double>(bytes) / step.divisor, status);
    if (auto text = utf8(formatted, status)) return *text;
    break;
  }
  return std::to_string(bytes) + " B";
}

std::string percentText(double fraction, std::string_view languageTag) {
  if (!std::isfinite(fraction)) fraction = 0;
  UErrorCode status = U_ZERO_ERROR;
  const auto formatted = icu::number::NumberFormatter::withLocale(localeOf(languageTag))
                             .unit(icu::NoUnit::percent())
                             .scale(icu::number::Scale::powerOfTen(2))
                             .precision(icu::number::Precision::maxFraction(0))
                             .formatDouble(fraction, status);
  if (auto text = utf8(formatted, status)) return *text;
  return std::to_string(static_cast<long long>(std::lround(fraction * 100))) + "%";
}

std::string countText(std::int64_t count, std::string_view languageTag) {
  UErrorCode status = U_ZERO_ERROR;
  const auto formatted = icu::number::NumberFormatter::withLocale(localeOf(languageTag)).formatInt(count, status);
  if (auto text = utf8(formatted, status)) return *text;
  return std::to_string(count);
}
