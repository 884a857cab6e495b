#include "userscripts/UserScriptSizeText.h"

#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

namespace {

struct Step {
  std::uint64_t from;
  double divisor;
  icu::MeasureUnit (*unit)();
  int fractionDigits;
};

// Bytes and kilobytes whole, larger units with one or two decimals.
const Step steps[] = {
    {1'000'000'000, 1e9, &icu::MeasureUnit::getGigabyte, 2},
    {1'000'000, 1e6, &icu::MeasureUnit::getMegabyte, 1},
    {1'000, 1e3, &icu::MeasureUnit::getKilobyte, 0},
    {0, 1, &icu::MeasureUnit::getByte, 0},
};

} // namespace

std::string userScriptSizeText(std::uint64_t bytes, std::string_view languageTag) {
  UErrorCode localeStatus = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(
      icu::StringPiece(languageTag.data(), static_cast<int32_t>(languageTag.size())), localeStatus);
  if (U_FAILURE(localeStatus)) locale = icu::Locale::getRoot();
  for (const auto& step : steps) {
    if (bytes < step.from) continue;
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = icu::number::NumberFormatter::withLocale(locale)
                               .unit(step.unit())
                               .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                               .precision(icu::number::Precision::maxFraction(step.fractionDigits))
                               .formatDouble(static_cast<double>(bytes) / step.divisor, status);
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) break;
    std::string out;
    text.toUTF8String(out);
    return out;
  }
  return std::to_string(bytes) + " B";
}
