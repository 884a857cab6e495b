#include "runtime/SettingsText.h"

#include <cmath>
#include <string>

#include <glib.h>

namespace runtime {
namespace {

// Walks JSON text without building anything. Every step either moves past
// valid text or fails; `unicodeEscape` notes a \u escape, whose surrogate
// rules are left to the full parser.
class Scanner {
public:
  explicit Scanner(std::string_view text) : text(text) {}

  std::size_t position() const { return at; }
  bool atEnd() const { return at == text.size(); }
  bool take(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  // The zero byte returned at the end starts no JSON value, so truncated text fails in number().
  char peek() const { return at < text.size() ? text[at] : '\0'; }

  void skipSpace() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) ++at;
  }

  // After the opening quote; ends after the closing one. Long runs of plain
  // ASCII (base64 above all) are passed in a tight loop; a string with other
  // bytes has them checked as UTF-8 once it ends.
  bool string() {
    const auto start = at;
    bool ascii = true;
    while (at < text.size()) {
      while (at < text.size() && !isSpecial(text[at])) ++at;
      if (at >= text.size()) return false;
      const auto c = static_cast<unsigned char>(text[at++]);
      if (c >= 0x80) {
        ascii = false;
        continue;
      }
      // The length leaves out both quotes. For a string holding one two-byte character at the
      // start of the text, start is 1 and at is 4 here, which gives 2.
      if (c == '"')
        return ascii || g_utf8_validate_len(text.data() + start, static_cast<gssize>(at - 1 - start), nullptr);
      if (c < 0x20) return false;
      // What is left here is a backslash: the other bytes isSpecial stops at were handled above.
      if (at >= text.size()) return false;
      switch (text[at++]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't': break;
      case 'u':
        unicodeEscape = true;
        for (int i = 0; i < 4; ++i)
          if (at >= text.size() || !g_ascii_isxdigit(text[at++])) return false;
        break;
      default: return false;
      }
    }
    return false;
  }

  bool value(std::size_t depth) {
    switch (peek()) {
    case '{': return container('}', depth, true);
    case '[': return container(']', depth, false);
    case '"': ++at; return string();
    case 't': return word("true");
    case 'f': return word("false");
    case 'n': return word("null");
    default: return number();
    }
  }

  // The scanner sets this but does not clear it, so the caller resets it before each part it wants
  // to ask about.
  bool unicodeEscape = false;

private:
  static bool isSpecial(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80;
  }

  bool container(char close, std::size_t depth, bool members) {
    // Bounds the recursion between value and container. The outermost object counts as depth 1, so
    // in {"a":[[1]]} the outer array has depth 2 and the inner one 3.
    if (depth > maxSettingDepth) return false;
    ++at;
    skipSpace();
    // An empty container can close only here. After a comma another element must follow, so [1,]
    // fails when value() meets the bracket.
    if (take(close)) return true;
    while (true) {
      if (members) {
        if (!take('"') || !string()) return false;
        skipSpace();
        if (!take(':')) return false;
        skipSpace();
      }
      if (!value(depth + 1)) return false;
      skipSpace();
      if (take(close)) return true;
      if (!take(',')) return false;
      skipSpace();
    }
  }

  bool word(std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
  }

  bool digits() {
    const auto start = at;
    while (at < text.size() && g_ascii_isdigit(text[at])) ++at;
    return at > start;
  }

  bool number() {
    const auto start = at;
    take('-');
    // A leading zero stands alone: 012 stops after the 0, and the caller then fails on the 1,
    // where it expects a comma or a closing bracket.
    if (!take('0') && !(g_ascii_isdigit(peek()) && digits())) return false;
    if (take('.') && !digits()) return false;
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    // The full parser refuses a number past the double range: so does this reading.
    const std::string written(text.substr(start, at - start));
    // 1e400 overflows to infinity and is refused. The copy supplies the terminator g_ascii_strtod
    // needs.
    return std::isfinite(g_ascii_strtod(written.c_str(), nullptr));
  }

  std::string_view text;
  std::size_t at = 0;
};

} // namespace

std::optional<SettingsMembers> readSettingsMembers(std::string_view text, std::size_t longValueBytes) {
  SettingsMembers members;
  Scanner scan(text);
  scan.skipSpace();
  if (!scan.take('{')) return std::nullopt;
  scan.skipSpace();
  bool closed = scan.take('}');
  try {
    while (!closed) {
      const auto keyStart = scan.position();
      scan.unicodeEscape = false;
      if (!scan.take('"') || !scan.string()) return std::nullopt;
      auto key = nlohmann::json::parse(text.substr(keyStart, scan.position() - keyStart)).get<std::string>();
      scan.skipSpace();
      if (!scan.take(':')) return std::nullopt;
      scan.skipSpace();
      const auto valueStart = scan.position();
      // Cleared again so that an escape in the key does not force a long value through the full
      // parser.
      scan.unicodeEscape = false;
      if (!scan.value(2)) return std::nullopt;
      // The size includes a string's quotes, and the limit itself still counts as short: with a
      // limit of 10, eight plain letters in quotes are parsed and nine are kept as text.
      const auto valueText = text.substr(valueStart, scan.position() - valueStart);
      // A repeated key keeps its last value, as the full parser does.
      if (valueText.size() > longValueBytes && !scan.unicodeEscape) {
        // An earlier duplicate may sit in the other map, so each branch erases the key there and
        // it ends up in just one.
        members.values.erase(key);
        members.longValues[key] = std::make_shared<const std::string>(valueText);
      } else {
        members.longValues.erase(key);
        members.values[key] = nlohmann::json::parse(valueText);
      }
      scan.skipSpace();
      closed = scan.take('}');
      if (!closed && !scan.take(',')) return std::nullopt;
      scan.skipSpace();
    }
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  scan.skipSpace();
  if (!scan.atEnd()) return std::nullopt;
  return members;
}

} // namespace runtime
