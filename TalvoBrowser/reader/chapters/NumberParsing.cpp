/*
 * Turns the number text of a heading into an integer. parseNumber hands the text to four readers
 * in turn, for digits, number words, Roman numerals and Chinese numerals, and the first one that
 * returns a value wins. Each reader judges the text as a whole and returns nullopt for anything it
 * can't fully read, which is what passes the text on to the next. The word table is the one piece
 * of shared state; it is built on first use and then only read.
 */
#include "reader/chapters/NumberWords.h"
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/text/Unicode.h"

#include <unicode/uchar.h>

#include <charconv>
#include <unordered_map>

namespace reader {
namespace {

constexpr std::int64_t digitLimit = 100001;       // digits must stay below this
constexpr std::int64_t chineseLimit = 100000;     // Chinese numerals at most this
constexpr std::int64_t romanMaximum = 3999;

// Rewrites decimal digits of any script as ASCII, so "１２" becomes "12", and copies other
// characters through so that the parse below stops at them.
std::optional<std::int64_t> parseDigits(std::string_view s) {
  std::string ascii;
  ascii.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = text::nextCodePoint(s, i);
    if (c < 0x80) {
      ascii.push_back(static_cast<char>(c));
      continue;
    }
    const int32_t value = u_charDigitValue(static_cast<UChar32>(c));
    if (u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER && value >= 0 && value <= 9)
      ascii.push_back(static_cast<char>('0' + value));
    else
      text::appendCodePoint(ascii, c);
  }
  std::string_view digits = ascii;
  bool negative = false;
  // from_chars takes no leading '+', so the sign is stripped here and applied afterwards.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Both tests are needed: ec catches overflow and a missing number, the end pointer catches
  // trailing text such as "12a".
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (negative) value = -value;
  if (value >= digitLimit) return std::nullopt;
  return value;
}

const std::unordered_map<std::string, std::int64_t>& numberWordTable() {
  static const auto table = [] {
    std::unordered_map<std::string, std::int64_t> map;
    for (const auto& entry : chapters::numberWords)
      map.emplace(text::canonicalComposed(text::lowercased(entry.word)), entry.number);
    return map;
  }();
  return table;
}

// The lookup folds case and composes in the same order as the table's keys; changing one side
// alone would make words miss.
std::optional<std::int64_t> parseWord(std::string_view s) {
  const auto& table = numberWordTable();
  const auto it = table.find(text::canonicalComposed(text::lowercased(s)));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Reads from the right and subtracts a symbol smaller than its right neighbour: XIV gives 5, then
// 5 - 1 = 4, then 4 + 10 = 14. The spelling isn't checked for canonical form, so IIII is 4 as
// well.
std::optional<std::int64_t> parseRoman(std::string_view s) {
  const std::string upper = text::uppercased(s);
  if (upper.empty()) return std::nullopt;
  std::int64_t total = 0;
  std::int64_t right = 0;
  for (auto it = upper.rbegin(); it != upper.rend(); ++it) {
    std::int64_t value = 0;
    switch (*it) {
      case 'I': value = 1; break;
      case 'V': value = 5; break;
      case 'X': value = 10; break;
      case 'L': value = 50; break;
      case 'C': value = 100; break;
      case 'D': value = 500; break;
      case 'M': value = 1000; break;
      default: return std::nullopt;
    }
    if (value < right) total -= value;
    else total += value;
    right = value;
  }
  if (total < 1 || total > romanMaximum) return std::nullopt;
  return total;
}

// Returns -1 for a character that is no digit, since 0 is a real value here.
int chineseDigit(char32_t c) {
  switch (c) {
    case U'零': case U'〇': case U'○': return 0;
    case U'一': case U'壹': return 1;
    case U'二': case U'两': case U'贰': return 2;
    case U'三': case U'叁': return 3;
    case U'四': case U'肆': return 4;
    case U'五': case U'伍': return 5;
    case U'六': case U'陆': return 6;
    case U'七': case U'柒': return 7;
    case U'八': case U'捌': return 8;
    case U'九': case U'玖': return 9;
    default: return -1;
  }
}

std::int64_t chineseUnit(char32_t c) {
  switch (c) {
    case U'十': case U'拾': return 10;
    case U'百': case U'佰': return 100;
    case U'千': case U'仟': return 1000;
    case U'万': return 10000;
    default: return 0;
  }
}

std::optional<std::int64_t> parseChinese(std::string_view s) {
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < s.size();) chars.push_back(text::nextCodePoint(s, i));
  if (chars.empty()) return std::nullopt;
  bool hasUnit = false;
  for (const char32_t c : chars) hasUnit = hasUnit || chineseUnit(c) != 0;
  // Without a unit character, two or more digits are read by position: 一二三 is 123 and 二〇 is 20. A
  // single digit takes the path below and comes out as pending.
  if (!hasUnit && chars.size() >= 2) {
    std::int64_t value = 0;
    for (const char32_t c : chars) {
      const int d = chineseDigit(c);
      if (d < 0) return std::nullopt;
      value = value * 10 + d;
      // Checking at each step keeps value small enough that the next multiplication by ten can't
      // overflow.
      if (value > chineseLimit) return std::nullopt;
    }
    return value;
  }
  // pending is the last digit not yet multiplied, section the sum since the last 万, and total the
  // finished 万 part. 两万三千 puts 20000 in total and 3000 in section, giving 23000.
  std::int64_t total = 0;
  std::int64_t section = 0;
  std::int64_t pending = 0;
  for (const char32_t c : chars) {
    const int d = chineseDigit(c);
    if (d >= 0) {
      pending = d;
      continue;
    }
    const std::int64_t unit = chineseUnit(c);
    if (unit == 0) return std::nullopt;
    if (unit == 10000) {
      total += std::max<std::int64_t>(section + pending, 1) * 10000;
      section = 0;
    } else {
      // A unit with no digit before it counts once, so 十二 is 10 + 2 = 12.
      section += std::max<std::int64_t>(pending, 1) * unit;
    }
    pending = 0;
    if (total > chineseLimit * 10) return std::nullopt; // keeps long unit runs from overflowing
  }
  const std::int64_t value = total + section + pending;
  // The limit is inclusive: 十万 gives 10 * 10000 = 100000 and passes, while 十一万 gives 110000 and is
  // refused.
  if (value > chineseLimit) return std::nullopt;
  return value;
}

} // namespace

// Words are tried before Roman numerals, so a table word that could also be spelled with Roman
// letters keeps its table value.
std::optional<std::int64_t> ReaderChapterDetector::parseNumber(std::string_view s) {
  // An empty number text names no number (the Chinese reader alone would
  // read it as zero).
  if (s.empty()) return std::nullopt;
  if (auto v = parseDigits(s)) return v;
  if (auto v = parseWord(s)) return v;
  if (auto v = parseRoman(s)) return v;
  return parseChinese(s);
}

} // namespace reader
