/*
 * Escapes text for the different parts of a URL and turns escapes back into bytes. Which
 * characters may stay as they are is worked out at compile time into a table with one bit per
 * character set, and percentEncode looks each byte up there through isAllowed. Decoding does not
 * depend on a set: percentDecodeBytes undoes the escapes, and percentDecode also requires the
 * result to be UTF-8.
 */
#include "foundation/PercentEncoding.h"

#include <array>

#include <glib.h>

namespace foundation {

bool isUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool isSubDelimiter(char c) {
  switch (c) {
  case '!':
  case '$':
  case '&':
  case '\'':
  case '(':
  case ')':
  case '*':
  case '+':
  case ',':
  case ';':
  case '=': return true;
  default: return false;
  }
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

namespace {
constexpr unsigned bit(URLCharacterSet set) { return 1u << static_cast<unsigned>(set); }

// Repeats the tests of isUnreserved and isSubDelimiter because those are not constexpr and cannot
// be called while the table is built. A change to one must be made in the other.
constexpr bool computeAllowed(char c, URLCharacterSet set) {
  const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
  if (unreserved) return true;
  const bool subDelimiter = c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
                            c == '+' || c == ',' || c == ';' || c == '=';
  switch (set) {
  case URLCharacterSet::user:
  case URLCharacterSet::password:
  case URLCharacterSet::host: return subDelimiter;
  case URLCharacterSet::path: return subDelimiter || c == ':' || c == '@' || c == '/';
  case URLCharacterSet::query:
  case URLCharacterSet::fragment: return subDelimiter || c == ':' || c == '@' || c == '/' || c == '?';
  case URLCharacterSet::queryItem:
    // These have a meaning between query items: & and = separate them, and form decoders read + as
    // a space. Escaping them keeps a value whole, so "a&b=c" becomes "a%26b%3Dc".
    if (c == '&' || c == '=' || c == '+') return false;
    return subDelimiter || c == ':' || c == '@' || c == '/' || c == '?';
  }
  return false;
}

// One bit per character set for each ASCII character.
constexpr std::array<unsigned, 128> allowedTable = [] {
  std::array<unsigned, 128> table{};
  for (int c = 0; c < 128; ++c) {
    // A new character set must be added to this list; without its bit in the table, every
    // character would be escaped for it.
    for (auto set : {URLCharacterSet::user, URLCharacterSet::password, URLCharacterSet::host, URLCharacterSet::path,
                     URLCharacterSet::query, URLCharacterSet::fragment, URLCharacterSet::queryItem}) {
      if (computeAllowed(static_cast<char>(c), set)) table[static_cast<std::size_t>(c)] |= bit(set);
    }
  }
  return table;
}();
} // namespace

bool isAllowed(char c, URLCharacterSet set) {
  const auto b = static_cast<unsigned char>(c);
  // The size test comes first because the table ends at 127. Bytes of multi-byte UTF-8 characters
  // are therefore escaped one by one.
  return b < 128 && (allowedTable[b] & bit(set)) != 0;
}

// Counts first, then fills a string of exactly that size: "a b" in a path needs 1 + 3 + 1 = 5
// bytes for "a%20b". No set allows %, so text that is already encoded is encoded again, "%20"
// becoming "%2520".
std::string percentEncode(std::string_view text, URLCharacterSet allowed) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::size_t length = 0;
  for (char c : text) length += isAllowed(c, allowed) ? 1 : 3;
  std::string out(length, '\0');
  char* p = out.data();
  for (char c : text) {
    if (isAllowed(c, allowed)) {
      *p++ = c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      *p++ = '%';
      *p++ = hex[b >> 4];
      *p++ = hex[b & 0xF];
    }
  }
  return out;
}

namespace {
// The caller must have checked isHexDigit, as the last line takes whatever is left to be A to F.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
} // namespace

// A plus sign stays a plus sign.
std::optional<std::string> percentDecodeBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two digits must follow the percent sign, so "%4" at the end and "%G1" fail the whole text.
    if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, the slash.
    out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
    i += 2;
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
  auto out = percentDecodeBytes(text);
  // "%FF" decodes to a byte that is not UTF-8 and gives nullopt, and so does "%00", because GLib's
  // check rejects zero bytes within the given length.
  if (!out || !g_utf8_validate(out->data(), static_cast<gssize>(out->size()), nullptr)) return std::nullopt;
  return out;
}

} // namespace foundation
