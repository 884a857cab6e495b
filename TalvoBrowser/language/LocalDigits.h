#pragma once
// Numbers filled into a text are written with the language's own digits and
// decimal separator, as ICU writes them for that language (Arabic-Indic digits
// in Arabic), whatever {fmt} format the text gives them ({:.1f}, {:02d}).
#include <fmt/format.h>

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

namespace localdigits {

struct Digits {
  std::array<std::string, 10> digits;
  std::string decimalSeparator;
  bool latin = true; // 0-9 and '.': nothing to change
};

// The language's digits (cached; any thread).
const Digits& of(std::string_view languageTag);

// ASCII digits and the decimal point of a number written by {fmt}, in the language's own.
std::string written(std::string_view asciiNumber, const Digits& digits);

template <typename T>
struct Number {
  T value;
  const Digits* digits;
};

template <typename T>
inline constexpr bool isNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

// A number argument wrapped so it is written in the language's digits; any other argument as it is.
template <typename T>
decltype(auto) argument(const T& value, const Digits& digits) {
  if constexpr (isNumber<T>)
    return Number<T>{value, &digits};
  else
    return (value);
}

} // namespace localdigits

template <typename T>
struct fmt::formatter<localdigits::Number<T>> : fmt::formatter<T> {
  auto format(const localdigits::Number<T>& number, fmt::format_context& context) const {
    if (number.digits->latin) return fmt::formatter<T>::format(number.value, context);
    fmt::memory_buffer buffer;
    fmt::format_context inner(fmt::appender(buffer), context.args(), context.locale());
    fmt::formatter<T>::format(number.value, inner);
    const std::string shown = localdigits::written(std::string_view(buffer.data(), buffer.size()), *number.digits);
    return std::copy(shown.begin(), shown.end(), context.out());
  }
};
