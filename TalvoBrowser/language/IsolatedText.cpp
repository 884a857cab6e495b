#include "language/IsolatedText.h"

std::string isolatedText(std::string_view text) {
  if (text.empty()) return {};
  return "\u2068" + std::string(text) + "\u2069";
}
