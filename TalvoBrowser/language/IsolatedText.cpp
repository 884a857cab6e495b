/*
 * Wraps text in Unicode isolates and picks a line's direction mark by the language's writing
 * direction.
 */
#include "language/IsolatedText.h"

#include "language/AppLanguage.h"

std::string isolatedText(std::string_view text) {
  if (text.empty()) return {};
  return "\u2068" + std::string(text) + "\u2069";
}

std::string_view lineDirectionMark(std::string_view languageTag) {
  return AppLanguage::isRightToLeft(languageTag) ? "\u200F" : "\u200E";
}
