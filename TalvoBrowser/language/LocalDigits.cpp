/*
 * Rewrites ASCII numbers with a language's own digits and decimal separator, taken from ICU's
 * symbols. The symbols of a tag are read on first use and kept in a process-wide map behind a
 * mutex. Replacement works character by character on text that is already formatted.
 */
#include "language/LocalDigits.h"

#include "language/IcuLocale.h"

#include <unicode/dcfmtsym.h>

#include <map>
#include <memory>
#include <mutex>

namespace localdigits {
namespace {

Digits digitsOf(std::string_view languageTag) {
  // This plain ASCII set is the fallback, with latin left true; it is returned whole when ICU
  // fails or a digit is empty, so a half-filled set never gets out.
  Digits result;
  for (int digit = 0; digit < 10; ++digit) result.digits[std::size_t(digit)] = std::string(1, char('0' + digit));
  result.decimalSeparator = ".";
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(icuLocaleOf(languageTag), status);
  if (U_FAILURE(status)) return result;
  constexpr icu::DecimalFormatSymbols::ENumberFormatSymbol digitSymbols[] = {
      icu::DecimalFormatSymbols::kZeroDigitSymbol,  icu::DecimalFormatSymbols::kOneDigitSymbol,
      icu::DecimalFormatSymbols::kTwoDigitSymbol,   icu::DecimalFormatSymbols::kThreeDigitSymbol,
      icu::DecimalFormatSymbols::kFourDigitSymbol,  icu::DecimalFormatSymbols::kFiveDigitSymbol,
      icu::DecimalFormatSymbols::kSixDigitSymbol,   icu::DecimalFormatSymbols::kSevenDigitSymbol,
      icu::DecimalFormatSymbols::kEightDigitSymbol, icu::DecimalFormatSymbols::kNineDigitSymbol};
  Digits own;
  for (std::size_t digit = 0; digit < 10; ++digit) {
    symbols.getConstSymbol(digitSymbols[digit]).toUTF8String(own.digits[digit]);
    if (own.digits[digit].empty()) return result;
  }
  symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(own.decimalSeparator);
  // Both must match: German has the digits 0-9 but a decimal comma, so latin is false and "7.5"
  // becomes "7,5".
  own.latin = own.digits == result.digits && own.decimalSeparator == ".";
  return own;
}

} // namespace

const Digits& of(std::string_view languageTag) {
  static std::mutex lock;
  // Entries are never erased and each sits in its own allocation, so the returned reference stays
  // valid after the lock is released.
  static std::map<std::string, std::unique_ptr<Digits>, std::less<>> known;
  const std::lock_guard guard(lock);
  auto found = known.find(languageTag);
  if (found == known.end())
    found = known.emplace(std::string(languageTag), std::make_unique<Digits>(digitsOf(languageTag))).first;
  return *found->second;
}

std::string written(std::string_view asciiNumber, const Digits& digits) {
  if (digits.latin) return std::string(asciiNumber);
  std::string out;
  for (const char c : asciiNumber) {
    if (c >= '0' && c <= '9')
      out += digits.digits[std::size_t(c - '0')];
    else if (c == '.')
      out += digits.decimalSeparator;
    else
      out += c;
  }
  return out;
}

} // namespace localdigits
