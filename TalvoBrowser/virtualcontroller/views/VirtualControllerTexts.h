#pragma once
// The overlay's texts in its own language: plain keys, the points format and
// the message of a settings error code.
#include <string>
#include <string_view>

namespace virtualcontrollertexts {

std::string text(std::string_view key, std::string_view languageTag);
// "controller.fPoints" filled with a diameter, through the checked, locale-free formatter.
std::string points(double diameter, std::string_view languageTag);
// The key that explains a settings error code; the general one for codes it does not know.
std::string_view profileErrorKey(std::string_view code);
std::string profileErrorMessage(std::string_view code, std::string_view languageTag);
// The first characters of a text (not bytes), so a cut never splits a character.
std::string prefix(const std::string& text, std::size_t characters);

} // namespace virtualcontrollertexts
