#include "foundation/JsonSalvage.h"

#include <glib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace foundation {
namespace {

// Deeper than any store nests; a deeper text is treated as spoilt there.
constexpr std::size_t maximumDepth = 256;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool sameKind(const Json& a, const Json& b) { return a.is_number() ? b.is_number() : a.type() == b.type(); }

// Reads JSON as strictly as the full parser, and past damage where entries
// lie: a fault inside an entry drops that entry and reading goes on from the
// next place where a whole entry follows.
class Salvager {
public:
  Salvager(std::string_view text, SalvageEntries mode) : text(text), mode(mode) {}

  std::optional<Json> document() {
    if (text.starts_with("\xEF\xBB\xBF")) at = 3;
    space();
    if (!take('{')) return std::nullopt;
    Json top = Json::object();
    if (entries(top, true, true, 1)) {
      space();
      if (at != text.size()) complete = false;
    }
    return top;
  }

  bool complete = true;

private:
  enum class Resumed { atEntry, closed, atEnd };

  char peek() const { return at < text.size() ? text[at] : '\0'; }
  bool take(char c) {
    if (peek() != c || at >= text.size()) return false;
    ++at;
    return true;
  }
  void space() {
    while (at < text.size() && isSpace(text[at])) ++at;
  }
  std::size_t spaceFrom(std::size_t from) const {
    while (from < text.size() && isSpace(text[from])) ++from;
    return from;
  }

  // A list or object whose entries are read past damage, after its opening
  // bracket. True when its closing bracket was read, false at the end of the
  // text.
  bool entries(Json& into, bool members, bool top, std::size_t depth) {
    const char close = members ? '}' : ']';
    const auto afterOpening = at;
    space();
    // The top object's members as this file lays them out, when each has a
    // line of its own: only such a line starts a member when reading resumes.
    if (top && mode == SalvageEntries::topMembers) {
      const auto lead = text.substr(afterOpening, at - afterOpening);
      if (const auto line = lead.rfind('\n'); line != std::string_view::npos) memberIndent = lead.substr(line);
    }
    if (take(close)) return true;
    while (true) {
      const auto start = at;
      std::string key;
      Json value;
      bool read = true;
      if (members) {
        read = take('"') && string(key);
        space();
        read = read && take(':');
        space();
      }
      if (read && top && mode == SalvageEntries::listsUnderTop && (peek() == '[' || peek() == '{')) {
        // A list of entries: kept whatever its own damage, read past it.
        const bool object = peek() == '{';
        ++at;
        value = object ? Json::object() : Json::array();
        const bool closed = entries(value, object, false, depth + 1);
        add(into, key, std::move(value));
        if (!closed) return false;
        space();
        if (take(',')) {
          space();
          continue;
        }
        if (take(close)) return true;
      } else if (read && this->value(value, depth + 1)) {
        space();
        if (peek() == ',' || peek() == close) {
          add(into, key, std::move(value));
          if (take(close)) return true;
          ++at;
          space();
          continue;
        }
      }
      complete = false;
      switch (resume(into, members, top, std::max(at, start + 1))) {
      case Resumed::atEntry: continue;
      case Resumed::closed: return true;
      case Resumed::atEnd: return false;
      }
    }
  }

  static void add(Json& into, const std::string& key, Json value) {
    if (into.is_array())
      into.push_back(std::move(value));
    else
      into[key] = std::move(value);
  }

  // After damage: the next separator followed by a whole entry (of the kind
  // the list holds so far), or the list's own end.
  Resumed resume(const Json& into, bool members, bool top, std::size_t from) {
    const char close = members ? '}' : ']';
    for (std::size_t p = from; p < text.size(); ++p) {
      const char c = text[p];
      if (c == ',' && entryFollows(into, members, top, p + 1)) {
        at = spaceFrom(p + 1);
        return Resumed::atEntry;
      }
      if (c != close) continue;
      const auto next = spaceFrom(p + 1);
      // The top object ends the text; a list under it is followed by the top's
      // next member or end. An object's close followed by a whole member of
      // the kind it holds was the end of a damaged member's own value.
      const bool followedByMember = next < text.size() && text[next] == ',' && keyFollows(spaceFrom(next + 1));
      const bool ends = top ? next == text.size()
                            : (next < text.size() && text[next] == '}') ||
                                  (followedByMember && !(members && entryFollows(into, members, false, next + 1)));
      if (ends) {
        at = p + 1;
        return Resumed::closed;
      }
    }
    at = text.size();
    return Resumed::atEnd;
  }

  bool keyFollows(std::size_t from) {
    const auto saved = at;
    at = from;
    std::string key;
    const bool found = take('"') && string(key) && (space(), take(':'));
    at = saved;
    return found;
  }

  bool entryFollows(const Json& into, bool members, bool top, std::size_t from) {
    if (top && !memberIndent.empty()) {
      const auto lead = text.substr(from, spaceFrom(from) - from);
      const auto line = lead.rfind('\n');
      if (line == std::string_view::npos || lead.substr(line) != memberIndent) return false;
    }
    const auto saved = at;
    at = spaceFrom(from);
    bool found = false;
    Json value;
    std::string key;
    if (!members || (take('"') && string(key) && (space(), take(':')))) {
      space();
      if (top && mode == SalvageEntries::listsUnderTop && (peek() == '[' || peek() == '{')) {
        found = true; // a member that opens a list: read as such once resumed
      } else if (this->value(value, top ? 2 : 3)) {
        space();
        const char close = members ? '}' : ']';
        found = (peek() == ',' || peek() == close) && (top || into.empty() || sameKind(into.back(), value));
      }
    }
    at = saved;
    return found;
  }

  // One value, read whole or not at all.
  bool value(Json& out, std::size_t depth) {
    switch (peek()) {
    case '{': return container(out, true, depth);
    case '[': return container(out, false, depth);
    case '"': {
      ++at;
      std::string s;
      if (!string(s)) return false;
      out = std::move(s);
      return true;
    }
    case 't': return word("true", out, Json(true));
    case 'f': return word("false", out, Json(false));
    case 'n': return word("null", out, Json());
    default: return number(out);
    }
  }

  bool container(Json& out, bool members, std::size_t depth) {
    if (depth > maximumDepth) return false;
    ++at;
    out = members ? Json::object() : Json::array();
    const char close = members ? '}' : ']';
    space();
    if (take(close)) return true;
    while (true) {
      std::string key;
      if (members) {
        if (!take('"') || !string(key)) return false;
        space();
        if (!take(':')) return false;
        space();
      }
      Json element;
      if (!value(element, depth + 1)) return false;
      add(out, key, std::move(element));
      space();
      if (take(close)) return true;
      if (!take(',')) return false;
      space();
    }
  }

  bool word(std::string_view expected, Json& out, Json made) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    out = std::move(made);
    return true;
  }

  bool digits() {
    const auto start = at;
    while (at < text.size() && g_ascii_isdigit(text[at])) ++at;
    return at > start;
  }

  bool number(Json& out) {
    const auto start = at;
    const bool negative = take('-');
    if (!take('0') && !(g_ascii_isdigit(peek()) && digits())) return false;
    bool integer = true;
    if (take('.')) {
      integer = false;
      if (!digits()) return false;
    }
    if (take('e') || take('E')) {
      integer = false;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    // A number that ends the text may have been cut short.
    if (at == text.size()) return false;
    const char* first = text.data() + start;
    const char* last = text.data() + at;
    if (integer) {
      if (negative) {
        std::int64_t signedValue = 0;
        if (const auto [end, error] = std::from_chars(first, last, signedValue); error == std::errc() && end == last) {
          out = signedValue;
          return true;
        }
      } else {
        std::uint64_t unsignedValue = 0;
        if (const auto [end, error] = std::from_chars(first, last, unsignedValue);
            error == std::errc() && end == last) {
          out = unsignedValue;
          return true;
        }
      }
    }
    const std::string written(first, last);
    const double parsed = g_ascii_strtod(written.c_str(), nullptr);
    if (!std::isfinite(parsed)) return false;
    out = parsed;
    return true;
  }

  static int hexDigit(char c) { return g_ascii_xdigit_value(c); }

  bool hexQuad(std::uint32_t& unit) {
    if (text.size() - at < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexDigit(text[at++]);
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  // After the opening quote; ends after the closing one.
  bool string(std::string& out) {
    out.clear();
    std::size_t run = at;
    const auto flush = [&] {
      const auto piece = text.substr(run, at - run);
      if (!g_utf8_validate_len(piece.data(), static_cast<gssize>(piece.size()), nullptr)) return false;
      out.append(piece);
      return true;
    };
    while (at < text.size()) {
      const auto c = static_cast<unsigned char>(text[at]);
      if (c == '"') {
        if (!flush()) return false;
        ++at;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        ++at;
        continue;
      }
      if (!flush()) return false;
      ++at;
      if (at >= text.size()) return false;
      const char escape = text[at++];
      switch (escape) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t unit = 0;
        if (!hexQuad(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          std::uint32_t low = 0;
          if (!take('\\') || !take('u') || !hexQuad(low) || low < 0xDC00 || low > 0xDFFF) return false;
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        char encoded[6];
        const auto length = g_unichar_to_utf8(static_cast<gunichar>(unit), encoded);
        out.append(encoded, static_cast<std::size_t>(length));
        break;
      }
      default: return false;
      }
      run = at;
    }
    return false;
  }

  std::string_view text;
  SalvageEntries mode;
  std::size_t at = 0;
  // The line break and indent before each top member (empty when the
  // members share a line).
  std::string_view memberIndent;
};

} // namespace

std::size_t salvagedEntryCount(const Json& document) {
  std::size_t inside = 0;
  bool anyContainer = false;
  for (const auto& member : document) {
    if (!member.is_array() && !member.is_object()) continue;
    anyContainer = true;
    inside += member.size();
  }
  return anyContainer ? inside : document.size();
}

std::optional<SalvagedJson> salvageJsonObject(std::string_view text, SalvageEntries entries) {
  Salvager salvager(text, entries);
  auto document = salvager.document();
  if (!document) return std::nullopt;
  const std::size_t count = entries == SalvageEntries::topMembers ? document->size() : salvagedEntryCount(*document);
  return SalvagedJson{std::move(*document), count, salvager.complete};
}

} // namespace foundation
