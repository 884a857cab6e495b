#pragma once
// The overlay's texts in its own language: plain keys and the points format.
#include <string>
#include <string_view>

namespace virtualcontrollertexts {

std::string text(std::string_view key, std::string_view languageTag);
// "controller.fPoints" filled with a diameter, through the checked, locale-free formatter.
std::string points(double diameter, std::string_view languageTag);
// The first characters of a text (not bytes), so a cut never splits a character.
std::string prefix(const std::string& text, std::size_t characters);

} // namespace virtualcontrollertexts
