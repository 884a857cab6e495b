/*
 * Turns each line of a book's body into at most one heading candidate. A line is trimmed, stripped
 * of Markdown marks and then tried against special titles, named volumes, volumes starting with 卷,
 * numbered units and finally the supplemental patterns; the first rule that accepts it sets the
 * series, number and unit. Tests on length, punctuation and following characters keep prose that
 * merely begins like a heading from being accepted. A line turned down by one rule usually falls
 * through to the next, so their order affects the result.
 */
#include "reader/chapters/HeadingPatterns.h"
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/chapters/ReaderChapterSupplementalDetector.h"
#include "reader/chapters/ReaderContentsChapterDetector.h"
#include "reader/chapters/ReaderGutenbergTrimmer.h"
#include "reader/text/LineWalk.h"
#include "reader/text/ReaderRegex.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

using text::ReaderRegex;

constexpr std::size_t maximumHeadingCharacters = 80;

// Compiled on first use and kept for the life of the program, so compiledPatterns can hand out its
// address.
const ReaderRegex& markdownHeading() {
  static const ReaderRegex r(chapters::markdownHeadingPattern, {});
  return r;
}
const ReaderRegex& numberedUnit() {
  static const ReaderRegex r(chapters::numberedUnitPattern, {});
  return r;
}
const ReaderRegex& namedVolume() {
  static const ReaderRegex r(chapters::namedVolumePattern, {});
  return r;
}

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

constexpr std::u32string_view sentenceEnd = U"。！？；.;!?";
constexpr std::u32string_view clausePunctuation = U"，、。！？；,;!?";
constexpr std::u32string_view clauseSeparators = U",;，；";
constexpr std::u32string_view listNumberSeparators = U".)\uFF0E\uFF09 \u3001";
constexpr std::u32string_view containerUnits = U"卷集部巻編编";
constexpr std::u32string_view volumeNumerals =
    U"0123456789０１２３４５６７８９零〇○一二三四五六七八九十百千万两壹贰叁肆伍陆柒捌玖拾佰仟";
constexpr std::u32string_view titleSeparators = U":：-—";
constexpr std::size_t bareVolumeCharacters = 30;

char32_t lastCodePoint(std::string_view s) {
  // Zero is in none of the punctuation sets, so empty text does not count as ending a sentence.
  if (s.empty()) return 0;
  std::size_t i = s.size();
  return text::previousCodePoint(s, i);
}

bool containsAny(std::string_view s, std::u32string_view set) {
  for (std::size_t i = 0; i < s.size();)
    if (contains(set, text::nextCodePoint(s, i))) return true;
  return false;
}

bool isWhitespaceOnly(char32_t c) {
  // White space without line breaks.
  if (c == ' ' || c == '\t') return true;
  // The other ASCII white space characters are line breaks or page controls, so they are refused
  // here; the Unicode line breaks are excluded below.
  if (c < 0x80) return false;
  return text::isWhitespaceOrNewline(c) && c != 0x85 && c != 0x2028 && c != 0x2029;
}

// Case-folded special titles, built once.
const std::vector<std::string>& foldedSpecialTitles() {
  // Keeps the order of specialTitles, because candidate uses one index for both lists.
  static const std::vector<std::string> folded = [] {
    std::vector<std::string> v;
    for (const auto& t : ReaderChapterDetector::specialTitles()) v.push_back(text::caseFolded(t));
    return v;
  }();
  return folded;
}

bool isStartOnly(std::string_view title) {
  for (const auto& t : ReaderChapterDetector::startOnlyTitles())
    if (t == title) return true;
  return false;
}

bool startsWithLowercaseLetter(std::string_view s) {
  const std::size_t len = text::firstGraphemeLength(s);
  if (len == 0) return false;
  const auto first = s.substr(0, len);
  std::size_t i = 0;
  if (!text::isLetter(text::nextCodePoint(first, i))) return false;
  // The first comparison rules out scripts without case, so "序" is not lowercase, while "preface"
  // is and "Preface" is not.
  return text::uppercased(first) != first && text::lowercased(first) == first;
}

std::string firstCodePointText(std::string_view s) {
  if (s.empty()) return {};
  std::size_t i = 0;
  text::nextCodePoint(s, i);
  return std::string(s.substr(0, i));
}

} // namespace

const std::vector<std::string>& ReaderChapterDetector::specialTitles() {
  static const std::vector<std::string> titles(std::begin(chapters::specialTitleTable),
                                               std::end(chapters::specialTitleTable));
  return titles;
}

const std::vector<std::string>& ReaderChapterDetector::startOnlyTitles() {
  static const std::vector<std::string> titles(std::begin(chapters::startOnlyTitleTable),
                                               std::end(chapters::startOnlyTitleTable));
  return titles;
}

std::optional<std::vector<std::string>> ReaderChapterDetector::firstMatchGroups(const text::ReaderRegex* pattern,
                                                                                std::string_view text) {
  if (!pattern) return std::nullopt;
  return pattern->firstMatchGroups(text);
}

bool ReaderChapterDetector::looksLikeSentence(std::string_view text) {
  if (contains(sentenceEnd, lastCodePoint(text))) return true;
  return text::graphemeCount(text, 26) > 26 && containsAny(text, clausePunctuation);
}

// Closing punctuation is enough at any length. Otherwise text under 17 graphemes passes as a
// heading, the unit 部 makes it a sentence from 19, and other text needs more than 26 together with
// clause punctuation.
bool ReaderChapterDetector::looksLikeSentence(std::string_view text, const std::optional<std::string>& unit) {
  if (contains(sentenceEnd, lastCodePoint(text))) return true;
  const std::size_t count = text::graphemeCount(text, 27);
  if (count < 17) return false;
  if (unit && *unit == "部" && count >= 19) return true;
  if (containsAny(text, clausePunctuation)) return count > 26;
  return false;
}

bool ReaderChapterDetector::hasClauseSeparator(std::string_view text) { return containsAny(text, clauseSeparators); }

// Looks for a sentence ending inside the text after a list number, which marks a numbered
// paragraph rather than a title. Other series are not judged here.
bool ReaderChapterDetector::hasSentenceAfterListNumber(std::string_view text, std::string_view series) {
  if (series != "number" && series != "roman") return false;
  if (text::graphemeCount(text, 60) > 60) return true;
  // Split once at the first separator that follows a non-empty piece.
  std::size_t pieceStart = 0;
  std::optional<std::size_t> rest;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t c = text::nextCodePoint(text, i);
    if (!contains(listNumberSeparators, c)) continue;
    if (at > pieceStart) {
      rest = i;
      break;
    }
    // Moving the start past a leading separator stops it from being taken as the end of the
    // number.
    pieceStart = i; // an empty piece is skipped
  }
  if (!rest || *rest >= text.size()) return false;
  auto second = text::trim(text.substr(*rest), isWhitespaceOnly);
  if (second.empty()) return false;
  // The last code point is left out, so "1. He left." gives false, while "1. He came. He left"
  // gives true for the period in the middle.
  std::size_t end = second.size();
  text::previousCodePoint(second, end);
  return containsAny(second.substr(0, end), sentenceEnd);
}

// Reads the numerals directly after 卷: "卷十二 风起" passes "十二" to parseNumber. The numerals must end
// the line or be followed by white space or a title separator, so "卷三人" is refused.
std::optional<std::int64_t> ReaderChapterDetector::bareVolumeNumber(std::string_view line) {
  const auto trimmed = text::trimWhitespace(line);
  if (!trimmed.starts_with("卷") || text::graphemeCount(trimmed, bareVolumeCharacters + 1) > bareVolumeCharacters)
    return std::nullopt;
  std::size_t end = std::string_view("卷").size();
  const std::size_t numberStart = end;
  while (end < trimmed.size()) {
    std::size_t next = end;
    if (!contains(volumeNumerals, text::nextCodePoint(trimmed, next))) break;
    end = next;
  }
  if (end == numberStart) return std::nullopt;
  if (end < trimmed.size()) {
    std::size_t next = end;
    const char32_t follower = text::nextCodePoint(trimmed, next);
    if (!text::isWhitespaceOrNewline(follower) && !contains(titleSeparators, follower)) return std::nullopt;
  }
  if (looksLikeSentence(trimmed)) return std::nullopt;
  return parseNumber(trimmed.substr(numberStart, end - numberStart));
}

std::optional<ReaderChapterDetector::Candidate>
ReaderChapterDetector::candidate(std::string_view line, std::int64_t start, std::int64_t utf16Offset) {
  const auto trimmed = text::trimWhitespace(line);
  if (trimmed.empty()) return std::nullopt;
  // A string has at least as many bytes as graphemes, so short lines skip the costlier count.
  if (trimmed.size() > maximumHeadingCharacters &&
      text::graphemeCount(trimmed, maximumHeadingCharacters) > maximumHeadingCharacters)
    return std::nullopt;

  Candidate c;
  c.start = start;
  c.utf16Offset = utf16Offset;
  std::string headingText(trimmed);
  c.title = headingText;
  if (trimmed.front() == '#') {
    if (const auto groups = markdownHeading().firstMatchGroups(trimmed)) {
      headingText = std::string(text::trimWhitespace((*groups)[1]));
      // Any depth of marks becomes a single one: "###第一章" is stored as "# 第一章", while the rules
      // below see only "第一章".
      c.title = "# " + headingText;
      c.isMarkdown = true;
    }
  }
  // Taken after the Markdown step, since assigning to headingText later would leave this view
  // dangling.
  const std::string_view heading = headingText;

  // Special titles.
  {
    const std::string folded = text::caseFolded(heading);
    const auto& titles = specialTitles();
    const auto& foldedTitles = foldedSpecialTitles();
    for (std::size_t k = 0; k < titles.size(); ++k) {
      const auto& t = foldedTitles[k];
      const bool equal = folded == t;
      // A longer line needs a space or an ideographic space, three bytes in UTF-8, after the
      // title. "序章 风起" therefore matches 序章 but not 序.
      const bool prefix = !equal && folded.size() > t.size() && folded.compare(0, t.size(), t) == 0 &&
                          (folded.compare(t.size(), 1, " ") == 0 || folded.compare(t.size(), 3, "\u3000") == 0);
      if (!equal && !prefix) continue;
      if (prefix &&
          (text::graphemeCount(heading, 60) > 60 || startsWithLowercaseLetter(heading) || looksLikeSentence(heading)))
        break;
      c.series = isStartOnly(titles[k]) ? "start-only" : "special";
      c.isSpecial = true;
      return c;
    }
  }

  // Named volume line (正文卷 12 归来).
  if (containsAny(heading, containerUnits)) {
    if (const auto groups = namedVolume().firstMatchGroups(heading); groups && groups->size() >= 4) {
      if (const auto number = parseNumber((*groups)[3])) {
        if (c.isMarkdown || !looksLikeSentence(heading)) {
          c.number = number;
          // The name is part of the series, so "正文卷 12 归来" gives "卷:正文" and differently named
          // volumes are numbered separately.
          c.series = (*groups)[2] + ":" + text::lowercased(text::trimWhitespace((*groups)[1]));
          c.isContainer = true;
          c.unit = firstCodePointText((*groups)[2]);
          return c;
        }
      }
    }
  }

  // Volume line without 第 (卷一　风起).
  if (const auto number = bareVolumeNumber(heading)) {
    c.number = number;
    c.series = "卷";
    c.isContainer = true;
    c.unit = "卷";
    return c;
  }

  // Numbered unit line (第三章, 12回).
  if (const auto groups = numberedUnit().firstMatchGroups(heading); groups && groups->size() >= 3) {
    if (const auto number = parseNumber((*groups)[1])) {
      const std::string unit = firstCodePointText((*groups)[2]);
      bool rejected = false;
      if (!c.isMarkdown) {
        if (looksLikeSentence(heading, unit)) {
          rejected = true;
        } else if (const auto at = heading.find((*groups)[2]); at != std::string_view::npos) {
          std::size_t after = at + (*groups)[2].size();
          if (after < heading.size()) {
            const char32_t next = text::nextCodePoint(heading, after);
            // A particle directly after the unit suggests running text: "第三章的" is rejected, while
            // "第三章 的" is not. Rejection only skips this rule, and the supplemental patterns still
            // get the line.
            if (!text::isWhitespaceOrNewline(next)) {
              std::size_t p = 0;
              while (p < chapters::particleCharacters.size()) {
                if (text::nextCodePoint(chapters::particleCharacters, p) == next) {
                  rejected = true;
                  break;
                }
              }
            }
          }
        }
      }
      if (!rejected) {
        c.number = number;
        c.series = (*groups)[2];
        c.isContainer = contains(containerUnits, [&] {
          std::size_t i = 0;
          return text::nextCodePoint(unit, i);
        }());
        c.unit = unit;
        return c;
      }
    }
  }

  // Supplemental patterns.
  const auto m = ReaderChapterSupplementalDetector::firstMatch(heading);
  if (!m) return std::nullopt;
  // Explicit headings that are not containers, and Markdown lines, skip the prose tests. An
  // explicit container skips them only with at most 40 graphemes and no comma or semicolon, as
  // volume words also occur in ordinary sentences.
  const bool taken = (m->isExplicitHeading && !m->isContainer) || c.isMarkdown ||
                     (m->isExplicitHeading && m->isContainer && text::graphemeCount(heading, 40) <= 40 &&
                      !hasClauseSeparator(heading));
  if (!taken) {
    // Bare numbers are exempt because the period in a line such as "IV." would otherwise count as
    // the end of a sentence.
    if (!m->isBareNumber && looksLikeSentence(heading, m->unit)) return std::nullopt;
    if (hasSentenceAfterListNumber(heading, m->series)) return std::nullopt;
  }
  c.number = m->number;
  c.series = m->series;
  c.isBareNumber = m->isBareNumber;
  c.isContainer = m->isContainer;
  c.unit = m->unit;
  return c;
}

// Limits the walk to the body range and records both a byte and a UTF-16 position for each
// heading. An empty or inverted range yields an empty list.
std::vector<ReaderChapterDetector::Candidate> ReaderChapterDetector::candidates(std::string_view text) {
  std::vector<Candidate> list;
  const auto body = ReaderGutenbergTrimmer::bodyByteRange(text);
  if (body.end <= body.start) return list;
  text::walkLines(
      text, body.start, body.end, static_cast<std::size_t>(body.utf16Start), {},
      [&](std::string_view line, std::size_t byteStart, std::size_t utf16Start) {
        if (auto c = candidate(line, static_cast<std::int64_t>(byteStart), static_cast<std::int64_t>(utf16Start)))
          list.push_back(std::move(*c));
        return true;
      });
  return list;
}

// Gathers the patterns under readable names. The pointers are borrowed, and asking for the local
// ones compiles them if they have not been used yet.
std::vector<std::pair<std::string, const text::ReaderRegex*>> ReaderChapterDetector::compiledPatterns() {
  auto list = ReaderChapterSupplementalDetector::allPatterns();
  list.emplace_back("markdown heading", &markdownHeading());
  list.emplace_back("numbered unit line", &numberedUnit());
  list.emplace_back("named volume line", &namedVolume());
  list.emplace_back("contents leading word", &ReaderContentsChapterDetector::leadingWordPattern());
  list.emplace_back("contents trailing number", &ReaderContentsChapterDetector::trailingNumberPattern());
  return list;
}

} // namespace reader
