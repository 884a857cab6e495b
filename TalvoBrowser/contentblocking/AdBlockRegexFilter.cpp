/*
 * Turns one regular expression into a list of plain url-filter strings with a recursive-descent
 * parser. urlFilters hands the body to Parser::whole, and alternation, sequence, atom and repeat
 * call down through the text while passing lists of Piece back up. A Piece is one finished
 * spelling plus its count of wide atoms, and product joins the lists of neighbouring terms. The
 * methods share one cursor, position, and a refusal at any level travels up as nullopt, so the
 * caller gets the full set of filters or none.
 */
#include "contentblocking/AdBlockRegexFilter.h"

#include <algorithm>

namespace adblockregex {
namespace {

// Groups nest no deeper than this: a line of a million "(" must not exhaust the stack.
constexpr int maxDepth = 16;
// Cannot collide with a parsed count, because number() refuses anything above maxRepetition.
constexpr std::size_t unbounded = static_cast<std::size_t>(-1);

struct Piece {
  std::string text;
  std::size_t wide = 0; // "." and classes not under "*" or "+"
};
using Alternatives = std::vector<Piece>;

bool isAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Every combination of a piece of each, within the bound.
std::optional<Alternatives> product(const Alternatives& left, const Alternatives& right) {
  // Both lists hold at least one piece, since even an empty sequence yields one empty text. The
  // left side varies slowest: (a|b)(c|d) gives (a)(c), (a)(d), (b)(c), (b)(d).
  if (left.size() * right.size() > maxAlternatives) return std::nullopt;
  Alternatives out;
  for (const auto& a : left)
    for (const auto& b : right) {
      if (a.text.size() + b.text.size() > maxLength) return std::nullopt;
      out.push_back({a.text + b.text, a.wide + b.wide});
    }
  return out;
}

struct Quantifier {
  std::size_t minimum = 1;
  std::size_t maximum = 1;
};

class Parser {
public:
  explicit Parser(std::string_view text) : text(text) {}

  std::optional<Alternatives> whole() {
    auto result = alternation(true);
    // A stray ")" ends the top-level sequence early, so "a)b" stops at position 1 and is refused
    // here.
    if (!result || position != text.size()) return std::nullopt;
    return result;
  }

private:
  bool atEnd() const { return position >= text.size(); }
  char peek() const { return text[position]; }

  std::optional<Alternatives> alternation(bool topLevel) {
    Alternatives all;
    for (;;) {
      // Each branch between bars is parsed on its own and its pieces join one flat list. "a|" adds
      // an empty piece for the missing branch, which urlFilters later refuses at top level.
      auto one = sequence(topLevel);
      if (!one) return std::nullopt;
      for (auto& piece : *one) all.push_back(std::move(piece));
      if (all.size() > maxAlternatives) return std::nullopt;
      if (atEnd() || peek() != '|') return all;
      ++position;
    }
  }

  std::optional<Alternatives> sequence(bool topLevel) {
    // One empty piece is the neutral start for product; an empty list would make every product
    // empty.
    Alternatives result{Piece{}};
    bool first = true;
    while (!atEnd() && peek() != '|' && peek() != ')') {
      const char c = peek();
      if (c == '^') {
        // The engine takes "^" only as the first term and "$" only as the last.
        if (!topLevel || !first) return std::nullopt;
        ++position;
        for (auto& piece : result) piece.text.push_back('^');
        first = false;
        continue;
      }
      first = false;
      if (c == '$') {
        ++position;
        // Accepted at the end of the body or of a top-level branch: "a$|b$" passes, "a$b" does
        // not.
        if (!topLevel || (!atEnd() && peek() != '|')) return std::nullopt;
        for (auto& piece : result) piece.text.push_back('$');
        continue;
      }
      auto atom = this->atom();
      if (!atom) return std::nullopt;
      // The quantifier binds to the one atom just read, so it has to be applied before that atom
      // joins the text so far. In "a(b|c)d" the result grows from "a" to "a(b)", "a(c)" and then
      // "a(b)d", "a(c)d".
      const auto quantifier = this->quantifier();
      if (!quantifier) return std::nullopt;
      auto repeated = repeat(*atom, *quantifier);
      if (!repeated) return std::nullopt;
      auto combined = product(result, *repeated);
      if (!combined) return std::nullopt;
      result = std::move(*combined);
    }
    return result;
  }

  // The caller has checked that a character is left. The cursor moves past it first, so group,
  // characterClass and escape start after their opening character.
  std::optional<Alternatives> atom() {
    const char c = peek();
    ++position;
    switch (c) {
    case '(': return group();
    case '[': {
      auto text = characterClass();
      if (!text) return std::nullopt;
      return Alternatives{{std::move(*text), 1}};
    }
    case '.': return Alternatives{{".", 1}};
    case '\\': return escape();
    case '*':
    case '+':
    case '?':
    case '{': return std::nullopt; // nothing to repeat
    // Outside a class these stand for themselves, and a backslash keeps them literal in the
    // output.
    case ']':
    case '}': return Alternatives{{std::string("\\") + c, 0}};
    default:
      if (static_cast<unsigned char>(c) >= 0x80) return encodedCharacter(c);
      // Spaces and controls never appear in an address.
      if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
      return Alternatives{{std::string(1, c), 0}};
    }
  }

  // A character beyond ASCII appears in addresses percent-encoded, as the
  // engine needs it; grouped when a quantifier follows, so it repeats whole.
  std::optional<Alternatives> encodedCharacter(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    // The lead byte gives the length of the UTF-8 sequence; a continuation byte in lead position
    // gives 0 and is refused. The cursor is already past the lead, so length - 1 more bytes must
    // remain.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
    if (length == 0 || position + length - 1 > text.size()) return std::nullopt;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (std::size_t i = 0; i < length; ++i) {
      const auto part = static_cast<unsigned char>(i == 0 ? lead : text[position + i - 1]);
      if (i > 0 && (part & 0xC0) != 0x80) return std::nullopt;
      encoded.push_back('%');
      encoded.push_back(hex[part >> 4]);
      encoded.push_back(hex[part & 0xF]);
    }
    position += length - 1;
    // "é" becomes %C3%A9, and "é+" becomes (%C3%A9)+; without the parentheses the "+" would repeat
    // the last "9" alone.
    if (!atEnd() && std::string_view("*+?{").find(peek()) != std::string_view::npos) encoded = "(" + encoded + ")";
    return Alternatives{{std::move(encoded), 0}};
  }

  std::optional<Alternatives> group() {
    if (!atEnd() && peek() == '?') {
      // Only a plain non-capturing group; look-arounds and named groups are refused.
      if (position + 1 >= text.size() || text[position + 1] != ':') return std::nullopt;
      position += 2;
    }
    // A refusal leaves depth raised, which does no harm because it ends the whole parse.
    if (++depth > maxDepth) return std::nullopt;
    auto inner = alternation(false);
    --depth;
    if (!inner || atEnd() || peek() != ')') return std::nullopt;
    ++position;
    // Each alternative gets its own parentheses, so a quantifier added by repeat covers all of it:
    // (ab)+ stays (ab)+. Empty text stays bare, which is how repeat recognises it.
    for (auto& piece : *inner)
      if (!piece.text.empty()) piece.text = "(" + piece.text + ")";
    return inner;
  }

  std::optional<Alternatives> escape() {
    if (atEnd()) return std::nullopt;
    const char c = peek();
    ++position;
    switch (c) {
    // The shorthands are spelled out as explicit sets, and each counts as one wide atom.
    case 'd': return Alternatives{{"[0-9]", 1}};
    case 'D': return Alternatives{{"[^0-9]", 1}};
    case 'w': return Alternatives{{"[a-zA-Z0-9_]", 1}};
    case 'W': return Alternatives{{"[^a-zA-Z0-9_]", 1}};
    default: break;
    }
    // Letters and digits are classes, boundaries or back-references the engine lacks.
    if (isAsciiLetterOrDigit(c) || static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
      return std::nullopt;
    return Alternatives{{std::string("\\") + c, 0}};
  }

  // Starts after "[" and returns the class with both brackets, shorthands expanded: [\d_] becomes
  // [0-9_]. Ranges such as a-z pass through character by character.
  std::optional<std::string> characterClass() {
    std::string out = "[";
    if (!atEnd() && peek() == '^') {
      out.push_back('^');
      ++position;
    }
    // A "]" straight after "[" or "[^" closes the class, so "[]" and "[^]" count as empty and are
    // refused below.
    bool empty = true;
    while (!atEnd() && peek() != ']') {
      const char c = peek();
      ++position;
      empty = false;
      if (c == '\\') {
        if (atEnd()) return std::nullopt;
        const char escaped = peek();
        ++position;
        if (escaped == 'd')
          out.append("0-9");
        else if (escaped == 'w')
          out.append("a-zA-Z0-9_");
        else if (isAsciiLetterOrDigit(escaped) || static_cast<unsigned char>(escaped) <= 0x20 ||
                 static_cast<unsigned char>(escaped) >= 0x7F)
          return std::nullopt;
        else
          out.append({'\\', escaped});
        continue;
      }
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return std::nullopt;
      if (c == '[') out.push_back('\\');
      out.push_back(c);
    }
    if (atEnd() || empty) return std::nullopt;
    ++position;
    out.push_back(']');
    return out;
  }

  // The bound is checked after each digit, so value is at most 16 before the next multiplication
  // and cannot overflow. No digit at all is a refusal, which rules out "{,4}".
  std::optional<std::size_t> number() {
    std::size_t value = 0;
    const std::size_t start = position;
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
      value = value * 10 + static_cast<std::size_t>(peek() - '0');
      if (value > maxRepetition) return std::nullopt;
      ++position;
    }
    if (position == start) return std::nullopt;
    return value;
  }

  // Absent for a malformed or too large count; a lazy "?" after it changes nothing a URL match sees.
  std::optional<Quantifier> quantifier() {
    // One to one stands for no quantifier and leaves the atom as it is.
    Quantifier q;
    if (atEnd()) return q;
    switch (peek()) {
    case '*':
      q = {0, unbounded};
      ++position;
      break;
    case '+':
      q = {1, unbounded};
      ++position;
      break;
    case '?':
      q = {0, 1};
      ++position;
      break;
    case '{': {
      ++position;
      const auto minimum = number();
      if (!minimum || atEnd()) return std::nullopt;
      // "{3}" means exactly three; a comma then replaces the maximum, with "{2,}" open-ended and
      // "{4,2}" refused.
      q = {*minimum, *minimum};
      if (peek() == ',') {
        ++position;
        if (!atEnd() && peek() == '}') {
          q.maximum = unbounded;
        } else {
          const auto maximum = number();
          if (!maximum || *maximum < *minimum) return std::nullopt;
          q.maximum = *maximum;
        }
      }
      if (atEnd() || peek() != '}') return std::nullopt;
      ++position;
      break;
    }
    default: return q;
    }
    // Only a "?" is taken here. In "a++" the second "+" is left for atom, which refuses it as
    // having nothing to repeat.
    if (!atEnd() && peek() == '?') ++position;
    return q;
  }

  static std::optional<Alternatives> repeat(const Alternatives& atom, Quantifier q) {
    if (q.minimum == 1 && q.maximum == 1) return atom;
    // A list of several spellings has no single text to put a "*" on, and a quantifier after empty
    // text would have nothing to act on.
    if (atom.size() > 1 || atom.front().text.empty()) {
      // Alternatives repeat only a fixed number of times, or once at most.
      if (q.minimum == 0 && q.maximum == 1) {
        Alternatives out = atom;
        // The empty piece is the "zero times" case: (a|b)? gives (a), (b) and an empty text.
        out.push_back({});
        if (out.size() > maxAlternatives) return std::nullopt;
        return out;
      }
      if (q.maximum != q.minimum) return std::nullopt;
      // Each round multiplies the list: (a|b){2} gives 4 pieces and {3} gives 8, while {4} would
      // need 16 and is refused by product. A count of zero leaves the one empty piece.
      Alternatives out{Piece{}};
      for (std::size_t i = 0; i < q.minimum; ++i) {
        auto next = product(out, atom);
        if (!next) return std::nullopt;
        out = std::move(*next);
      }
      return out;
    }
    const Piece& one = atom.front();
    Piece out;
    if (q.minimum == 0 && q.maximum == unbounded) return Alternatives{{one.text + "*", 0}};
    if (q.minimum == 1 && q.maximum == unbounded) return Alternatives{{one.text + "+", 0}};
    if (q.minimum == 0 && q.maximum == 1) return Alternatives{{one.text + "?", one.wide}};
    // Counted repetition, written out: a{2,4} is aaa?a?, a{2,} is aaa*.
    for (std::size_t i = 0; i < q.minimum; ++i) out.text += one.text;
    if (q.maximum == unbounded) {
      out.text += one.text + "*";
      // Only the written-out copies count, not the starred one: [0-9]{3,} has a wide count of 3.
      out.wide = one.wide * q.minimum;
    } else {
      for (std::size_t i = q.minimum; i < q.maximum; ++i) out.text += one.text + "?";
      // Optional copies count too, so .{2,4} has a wide count of 4.
      out.wide = one.wide * q.maximum;
    }
    if (out.text.size() > maxLength) return std::nullopt;
    return Alternatives{std::move(out)};
  }

  std::string_view text;
  std::size_t position = 0;
  int depth = 0;
};

// Anchors alone match every address.
bool matchesEverything(std::string_view filter) {
  // Stripping one anchor from each end reduces "^$" to nothing and "^.*$" to ".*", both of which
  // match any address.
  if (filter.starts_with('^')) filter.remove_prefix(1);
  if (filter.ends_with('$')) filter.remove_suffix(1);
  return filter.empty() || filter == ".*";
}

} // namespace

std::optional<std::vector<std::string>> urlFilters(std::string_view body) {
  if (body.empty() || body.size() > maxLength) return std::nullopt;
  auto alternatives = Parser(body).whole();
  if (!alternatives) return std::nullopt;
  std::vector<std::string> filters;
  for (auto& piece : *alternatives) {
    // One unusable alternative refuses the whole expression: "ads|" fails for its empty branch,
    // and \d{9} fails with nine wide atoms against a limit of eight.
    if (piece.wide > maxWideAtoms || piece.text.size() > maxLength || matchesEverything(piece.text))
      return std::nullopt;
    // Different branches can end in the same text, as in "a|a"; the first is kept and the order
    // stays.
    if (std::find(filters.begin(), filters.end(), piece.text) == filters.end())
      filters.push_back(std::move(piece.text));
  }
  return filters;
}

} // namespace adblockregex
