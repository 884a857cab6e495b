/*
 * Classifies, folds, compares and walks UTF-8 text with ICU, using byte offsets throughout. Code
 * points are read through nextCodePoint, which moves the caller's offset along. Grapheme walks
 * step quickly over characters that cannot join their neighbour and leave the rest to a per-thread
 * break iterator, which has to be reset for each text. Case and normalization functions answer
 * early for ASCII; other text goes to UTF-16, through ICU and back. When ICU reports a failure in
 * such a step, its input is passed on unchanged.
 */
#include "reader/text/Unicode.h"

#include "foundation/AsciiText.h"
#include "foundation/Utf8.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace reader::text {

// The limit is in bytes; a character that starts before it is still read whole. Digits, spaces and
// punctuation are skipped, and text with no strong character gives no answer rather than a
// default.
std::optional<bool> firstStrongIsRightToLeft(std::string_view s, std::size_t limit) {
  const std::size_t end = std::min(s.size(), limit);
  for (std::size_t i = 0; i < end;) {
    switch (u_charDirection(static_cast<UChar32>(nextCodePoint(s, i)))) {
    case U_LEFT_TO_RIGHT: return false;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC: return true;
    default: break;
    }
  }
  return std::nullopt;
}

char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  const auto cp = foundation::decodeUtf8At(s, i);
  i += cp.length;
  return cp.value;
}

// Here i is the end of the character to read, and is moved back to its start.
char32_t previousCodePoint(std::string_view s, std::size_t& i) {
  const auto cp = foundation::decodeUtf8Before(s, i);
  i -= cp.length;
  return cp.value;
}

void appendCodePoint(std::string& out, char32_t c) { foundation::appendUtf8(out, c); }

bool isWhitespaceOrNewline(char32_t c) {
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  if (c < 0x80) return false;
  // U+0085 is a control character by category, so the test below would miss it. That test takes in
  // U+00A0 and U+3000, but not U+200B, which is a format character.
  if (c == 0x85) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Ideographs count as letters too; digits do not.
bool isLetter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_isalpha(static_cast<UChar32>(c));
}

std::string_view trimWhitespace(std::string_view s) { return trim(s, isWhitespaceOrNewline); }

std::string collapseWhitespace(std::string_view s) {
  std::string joined;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size()) {
      std::size_t next = i;
      if (!isWhitespaceOrNewline(nextCodePoint(s, next))) break;
      i = next;
    }
    const std::size_t wordStart = i;
    while (i < s.size()) {
      std::size_t next = i;
      if (isWhitespaceOrNewline(nextCodePoint(s, next))) break;
      i = next;
    }
    if (i > wordStart) {
      // The space goes before each word but the first, so none is left at either end: " a \n b "
      // gives "a b", and whitespace alone gives an empty text.
      if (!joined.empty()) joined.push_back(' ');
      joined.append(s.substr(wordStart, i - wordStart));
    }
  }
  return joined;
}

namespace {

// Control characters stay out because CR and LF together form one grapheme.
bool isPlainAscii(unsigned char b) { return b >= 0x20 && b < 0x7F; }

// One grapheme iterator per thread, re-pointed at each text.
struct GraphemeIterator {
  // Stays null if ICU cannot open it; reset then returns false and the callers count bytes
  // instead.
  UBreakIterator* iterator = nullptr;
  UText text = UTEXT_INITIALIZER;
  GraphemeIterator() {
    UErrorCode status = U_ZERO_ERROR;
    iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) iterator = nullptr;
  }
  ~GraphemeIterator() {
    if (iterator) ubrk_close(iterator);
    utext_close(&text);
  }
  // ICU reads s in place, so its bytes must stay alive and unchanged during the walk. Over a UTF-8
  // UText the iterator's positions are byte offsets.
  bool reset(std::string_view s) {
    if (!iterator) return false;
    UErrorCode status = U_ZERO_ERROR;
    utext_openUTF8(&text, s.data(), static_cast<int64_t>(s.size()), &status);
    if (U_FAILURE(status)) return false;
    ubrk_setUText(iterator, &text, &status);
    return U_SUCCESS(status);
  }
};

// Both grapheme walks share this iterator, so a reset by one ends the other's walk; neither may
// call the other halfway.
GraphemeIterator& graphemes() {
  thread_local GraphemeIterator it;
  return it;
}

} // namespace

namespace {

// Code points whose grapheme break property is Other (or LF): between two of
// them there is always a boundary, so no break iterator is needed. Printable
// ASCII, line feeds, CJK ideographs and the common CJK and full-width
// punctuation cover nearly all of a plain-text book.
constexpr std::size_t iteratorSteps = 32;

// U+302A to U+302F are left out because they are combining marks that join the character before
// them. CR is left out because it joins a following LF.
bool isSimpleGraphemePart(char32_t c) {
  return (c >= 0x20 && c < 0x7F) || c == '\n' || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x3000 && c <= 0x3029) || (c >= 0x3030 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E);
}

std::size_t advanceWithIterator(std::string_view s, std::size_t pos, std::size_t count) {
  auto& it = graphemes();
  // The iterator runs over a window so that the cost follows `count`, not the
  // length of s. Boundaries inside the window are final; the window's own end
  // is not (the last grapheme may go on), so the walk resumes before it.
  std::size_t window = std::max<std::size_t>(count * 4 + 64, 256);
  while (count > 0 && pos < s.size()) {
    // The cut is then moved past continuation bytes so that no character is split.
    std::size_t end = std::min(s.size(), pos + window);
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    const auto piece = s.substr(pos, end - pos);
    if (!it.reset(piece)) return std::min(s.size(), pos + count);
    const bool pieceIsRest = end == s.size();
    std::size_t steps = 0;
    std::size_t previous = 0;
    std::size_t boundary = 0;
    while (steps < count) {
      const int32_t next = ubrk_next(it.iterator);
      if (next == UBRK_DONE) break;
      previous = boundary;
      boundary = static_cast<std::size_t>(next);
      ++steps;
      if (boundary >= piece.size()) break;
    }
    if (pieceIsRest) return pos + boundary;
    if (boundary < piece.size()) return pos + boundary; // all steps taken inside the window
    // The last boundary is the window's end and may be false, so only the steps before it count.
    // With 32 wanted and the 20th step ending at the window's end, pos moves to the 19th boundary
    // and 13 remain.
    const std::size_t sure = steps - 1;
    // One grapheme fills the window, so the same place is tried again with twice the room; without
    // this the loop would never move on.
    if (sure == 0) {
      window *= 2;
      continue;
    }
    pos += previous;
    count -= sure;
  }
  return pos;
}

} // namespace

std::size_t advanceGraphemes(std::string_view s, std::size_t from, std::size_t count) {
  std::size_t pos = std::min(from, s.size());
  while (count > 0 && pos < s.size()) {
    std::size_t next = pos;
    const char32_t c = nextCodePoint(s, next);
    // One simple character is not enough, since a mark may follow it: in "ae" plus U+0301, "a" is
    // stepped over here, but "e" goes to the iterator with its accent.
    if (next < s.size() && isSimpleGraphemePart(c)) {
      std::size_t after = next;
      if (isSimpleGraphemePart(nextCodePoint(s, after))) {
        pos = next;
        --count;
        continue;
      }
    }
    // Anything else goes through the break iterator, a few graphemes at a time.
    const std::size_t steps = std::min<std::size_t>(count, iteratorSteps);
    pos = advanceWithIterator(s, pos, steps);
    // If the text ended early, fewer steps were taken, but then pos is at the end and the loop
    // stops anyway.
    count -= steps;
  }
  return pos;
}

// Counting stops at limit + 1 while the iterator works, which is enough to tell that a text is
// longer than the limit.
std::size_t graphemeCount(std::string_view s, std::size_t limit) {
  std::size_t n = 0;
  std::size_t pos = 0;
  // A character is counted only when plain ASCII follows, so the last one is left to the iterator,
  // which sees any mark after it. For "ab" this loop counts one and the iterator the other.
  while (pos + 1 < s.size() && isPlainAscii(static_cast<unsigned char>(s[pos])) &&
         isPlainAscii(static_cast<unsigned char>(s[pos + 1]))) {
    ++pos;
    if (++n > limit) return n;
  }
  if (pos >= s.size()) return n;
  auto& it = graphemes();
  if (!it.reset(s.substr(pos))) return n + (s.size() - pos);
  while (n <= limit) {
    if (ubrk_next(it.iterator) == UBRK_DONE) break;
    ++n;
  }
  return n;
}

std::size_t firstGraphemeLength(std::string_view s) { return s.empty() ? 0 : advanceGraphemes(s, 0, 1); }

namespace {

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = nextCodePoint(s, i);
    if (c >= 0x10000) {
      // U+1F600 becomes 0xD83D 0xDE00: 0xF600 is left after the subtraction, its upper bits give
      // 0x3D and its lower ten 0x200.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    appendCodePoint(out, c);
  }
  return out;
}

// Runs an ICU case function that may lengthen the text, as when "ß" becomes "SS". The first try
// has eight spare units; on overflow ICU returns the length needed and a second try uses exactly
// that.
template <class Fn>
std::u16string mapCase(const std::u16string& in, Fn fn) {
  std::u16string out(in.size() + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = fn(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                 reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), u'\0');
    // ICU functions do nothing when handed a failed status, so it must be cleared before the
    // second call.
    status = U_ZERO_ERROR;
    n = fn(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
           reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()), &status);
  }
  if (U_FAILURE(status)) return in;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool isAscii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::u16string normalize(const std::u16string& in, bool compose) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n =
      compose ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return in;
  // This wraps the units of `in` without copying, so `in` must outlive src.
  icu::UnicodeString src(false, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()));
  icu::UnicodeString dst = n->normalize(src, status);
  if (U_FAILURE(status)) return in;
  return std::u16string(reinterpret_cast<const char16_t*>(dst.getBuffer()), static_cast<std::size_t>(dst.length()));
}

} // namespace

std::string lowercased(std::string_view s) {
  // The shortcut avoids two conversions. Other text is mapped as a whole because lowercasing can
  // depend on the neighbours, as with a Greek sigma at a word's end.
  if (isAscii(s)) return foundation::asciiLowercased(s);
  return toUtf8(mapCase(toUtf16(s), [](UChar* d, int32_t dc, const UChar* src, int32_t sc, UErrorCode* st) {
    return u_strToLower(d, dc, src, sc, "", st);
  }));
}

std::string uppercased(std::string_view s) {
  if (isAscii(s)) return foundation::asciiUppercased(s);
  return toUtf8(mapCase(toUtf16(s), [](UChar* d, int32_t dc, const UChar* src, int32_t sc, UErrorCode* st) {
    return u_strToUpper(d, dc, src, sc, "", st);
  }));
}

// Decomposing first and composing last gives both spellings of a letter one result: U+00C9, and E
// plus U+0301, both end as U+00E9.
std::string caseFolded(std::string_view s) {
  if (isAscii(s)) return lowercased(s);
  const auto folded =
      mapCase(normalize(toUtf16(s), false), [](UChar* d, int32_t dc, const UChar* src, int32_t sc, UErrorCode* st) {
        return u_strFoldCase(d, dc, src, sc, U_FOLD_CASE_DEFAULT, st);
      });
  return toUtf8(normalize(folded, true));
}

// Decomposing splits accents off as nonspacing marks, which are then dropped: "É" ends as "e".
// Kana voicing marks go the same way, so "が" matches "か", while "ø" has no decomposition and
// stays.
std::string caseAndDiacriticFolded(std::string_view s) {
  if (isAscii(s)) return lowercased(s);
  const auto decomposed = normalize(toUtf16(s), false);
  std::u16string stripped;
  stripped.reserve(decomposed.size());
  for (std::size_t i = 0; i < decomposed.size(); ++i) {
    UChar32 c = decomposed[i];
    std::size_t len = 1;
    // Marks above U+FFFF take two units, so the pair is joined before its category is looked up
    // and is kept or dropped whole.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < decomposed.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (decomposed[i + 1] - 0xDC00);
      len = 2;
    }
    if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(decomposed, i, len);
    i += len - 1;
  }
  const auto folded = mapCase(stripped, [](UChar* d, int32_t dc, const UChar* src, int32_t sc, UErrorCode* st) {
    return u_strFoldCase(d, dc, src, sc, U_FOLD_CASE_DEFAULT, st);
  });
  return toUtf8(normalize(folded, true));
}

std::string canonicalComposed(std::string_view s) {
  if (isAscii(s)) return std::string(s);
  return toUtf8(normalize(toUtf16(s), true));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return caseFolded(a) == caseFolded(b);
}

// Case still counts here; only different encodings of the same characters are made equal.
bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return canonicalComposed(a) == canonicalComposed(b);
}

} // namespace reader::text
