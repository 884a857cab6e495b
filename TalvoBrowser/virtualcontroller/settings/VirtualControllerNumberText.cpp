#include "virtualcontroller/settings/VirtualControllerNumberText.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "language/AppLanguage.h"
#include "virtualcontroller/VirtualControllerLocalization.h"

namespace {

// ICU wants "de_DE"-like ids; a BCP 47 tag such as "zh-Hans" is read as one.
std::string icuLocale(std::string_view languageTag) {
  std::string id(languageTag);
  for (char& c : id)
    if (c == '-') c = '_';
  return id;
}

} // namespace

std::string localizedDecimalText(double value, int maximumFractionDigits, std::string_view languageTag) {
  const auto plain = [&] { return fmt::format("{}", value); };
  if (!std::isfinite(value)) return plain();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UNumberFormat, decltype(&unum_close)> format(
      unum_open(UNUM_DECIMAL, nullptr, 0, icuLocale(languageTag).c_str(), nullptr, &status), &unum_close);
  if (U_FAILURE(status) || !format) return plain();
  unum_setAttribute(format.get(), UNUM_GROUPING_USED, 0);
  unum_setAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS, 0);
  unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, std::max(0, maximumFractionDigits));
  constexpr int32_t capacity = 64;
  UChar text[capacity];
  const int32_t units = unum_formatDouble(format.get(), value, text, capacity, nullptr, &status);
  if (U_FAILURE(status) || units <= 0 || units >= capacity) return plain();
  char buffer[capacity * 3];
  int32_t bytes = 0;
  u_strToUTF8(buffer, sizeof buffer, &bytes, text, units, &status);
  if (U_FAILURE(status)) return plain();
  return std::string(buffer, static_cast<std::size_t>(bytes));
}

std::string localizedNumberText(std::string_view key, int maximumFractionDigits,
                                const VirtualControllerOverlayConfiguration& configuration, double value) {
  const std::string tag = VirtualControllerLocalization::normalizedLanguageTag(configuration.languageTag);
  return AppLanguage::localizedIn(tag, key, localizedDecimalText(value, maximumFractionDigits, tag));
}
