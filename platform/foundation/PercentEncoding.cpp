#include "foundation/PercentEncoding.h"

#include <glib.h>

namespace foundation {

bool isUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c) {
  switch (c) {
  case '!': case '$': case '&': case '\'': case '(': case ')':
  case '*': case '+': case ',': case ';': case '=':
    return true;
  default:
    return false;
  }
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAllowed(char c, URLCharacterSet set) {
  if (isUnreserved(c)) return true;
  switch (set) {
  case URLCharacterSet::user:
  case URLCharacterSet::password:
  case URLCharacterSet::host:
    return isSubDelimiter(c);
  case URLCharacterSet::path:
    return isSubDelimiter(c) || c == ':' || c == '@' || c == '/';
  case URLCharacterSet::query:
  case URLCharacterSet::fragment:
    return isSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '?';
  case URLCharacterSet::queryItem:
    if (c == '&' || c == '=' || c == '+') return false;
    return isSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '?';
  }
  return false;
}

std::string percentEncode(std::string_view text, URLCharacterSet allowed) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char c : text) {
    if (isAllowed(c, allowed)) {
      out.push_back(c);
    } else {
      const auto b = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 0xF]);
    }
  }
  return out;
}

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
} // namespace

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return std::nullopt;
    out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
    i += 2;
  }
  if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) return std::nullopt;
  return out;
}

} // namespace foundation
