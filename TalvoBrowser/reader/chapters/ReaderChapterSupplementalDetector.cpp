/*
 * Recognises a line as a numbered heading and reports its number, series and kind. firstMatch
 * tries act with scene, then book with chapter, then the local patterns, then the international
 * ones, and stops at the first result. Throughout, a regular expression only proposes a candidate:
 * the captured text must also be readable by ReaderChapterDetector::parseNumber, otherwise the
 * search moves on. The expressions are static objects compiled on first use, and their order in
 * the lists decides which reading a line gets.
 */
#include "reader/chapters/ReaderChapterSupplementalDetector.h"

#include "reader/chapters/HeadingPatterns.h"
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

using text::ReaderRegex;

// Like the three below, a function-local static: it is compiled once and keeps its address, which
// allPatterns relies on when it hands out pointers.
const ReaderRegex& actScene() {
  static const ReaderRegex r = ReaderRegex::caseless(chapters::actScenePattern);
  return r;
}
const ReaderRegex& bookChapter() {
  static const ReaderRegex r = ReaderRegex::caseless(chapters::bookChapterPattern);
  return r;
}
const ReaderRegex& positionalVolume() {
  static const ReaderRegex r(chapters::positionalVolumePattern, {});
  return r;
}
const ReaderRegex& chapterMention() {
  static const ReaderRegex r = ReaderRegex::caseless(chapters::chapterMentionPattern);
  return r;
}

// Keeps the full UTF-8 bytes of the first character, because nextCodePoint moves i past it. Empty
// input stays empty.
std::string firstCodePoint(std::string_view s) {
  if (s.empty()) return {};
  std::size_t i = 0;
  text::nextCodePoint(s, i);
  return std::string(s.substr(0, i));
}

// Entries must be single code points, since the units compared with them have been cut by
// firstCodePoint.
constexpr std::string_view localContainerUnits[] = {"卷", "集", "部", "巻", "編", "编", "권", "부", "집"};

bool isLocalContainerUnit(std::string_view unit) {
  for (const auto u : localContainerUnits)
    if (u == unit) return true;
  return false;
}

// The upper-case gate of the heading words: an upper-case first character
// passes (it changes when lower-cased and not when upper-cased), and so does
// one without case, since Thai, Arabic, Indic and other uncased heading words
// would otherwise never match. Only a lower-case start is refused.
bool passesUppercaseGate(std::string_view s) {
  // Takes a whole grapheme, so a letter followed by a combining accent is tested together with it.
  // "É" passes, "é" is refused, and "第" passes because neither conversion changes it.
  const std::size_t len = text::firstGraphemeLength(s);
  if (len == 0) return false;
  const auto first = s.substr(0, len);
  const bool changesLower = text::lowercased(first) != first;
  const bool changesUpper = text::uppercased(first) != first;
  if (changesLower && !changesUpper) return true;
  return !changesLower && !changesUpper;
}

// Counts runs of non-space characters, so repeated, leading or trailing spaces add nothing.
std::size_t wordCount(std::string_view s) {
  std::size_t words = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < s.size();) {
    const bool space = text::isWhitespaceOrNewline(text::nextCodePoint(s, i));
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return words;
}

} // namespace

// The scene becomes the number and the act goes into the series: act 2, scene 3 gives number 3 in
// "international:scene@international:act:2". Scenes of different acts therefore never share a
// series, and numbering may start again in each act.
std::optional<ReaderChapterSupplementalDetector::Match> ReaderChapterSupplementalDetector::actSceneMatch(
    std::string_view text) {
  const auto groups = actScene().firstMatchGroups(text);
  if (!groups) return std::nullopt;
  const auto act = ReaderChapterDetector::parseNumber((*groups)[1]);
  const auto scene = ReaderChapterDetector::parseNumber((*groups)[2]);
  if (!act || !scene) return std::nullopt;
  Match m;
  m.number = *scene;
  m.series = "international:scene@international:act:" + std::to_string(*act);
  m.isExplicitHeading = true;
  return m;
}

// Works as actSceneMatch does, with the chapter as the number and the book in the series: book 2,
// chapter 5 gives number 5 in "international:chapter@international:book:2".
std::optional<ReaderChapterSupplementalDetector::Match> ReaderChapterSupplementalDetector::bookChapterMatch(
    std::string_view text) {
  const auto groups = bookChapter().firstMatchGroups(text);
  if (!groups) return std::nullopt;
  const auto book = ReaderChapterDetector::parseNumber((*groups)[1]);
  const auto chapter = ReaderChapterDetector::parseNumber((*groups)[2]);
  if (!book || !chapter) return std::nullopt;
  Match m;
  m.number = *chapter;
  m.series = "international:chapter@international:book:" + std::to_string(*book);
  m.isExplicitHeading = true;
  return m;
}

// Order is priority, as localMatch takes the first entry that matches and has a readable number.
// The integers given to make are capture group indexes and must follow any change to the groups in
// the pattern itself.
const std::vector<ReaderChapterSupplementalDetector::LocalPattern>& ReaderChapterSupplementalDetector::localPatterns() {
  static const std::vector<LocalPattern> patterns = [] {
    auto make = [](std::string_view source, int number, std::optional<int> unit, std::optional<int> prefix,
                   std::optional<std::string> series, bool bare) {
      LocalPattern p;
      p.expression = ReaderRegex(source, {});
      p.numberGroup = number;
      p.unitGroup = unit;
      p.prefixGroup = prefix;
      p.series = std::move(series);
      p.isBareNumber = bare;
      p.isContainer = false;
      return p;
    };
    std::vector<LocalPattern> list;
    list.push_back(make(chapters::localPattern1, 1, 2, std::nullopt, std::nullopt, false));
    list.push_back(make(chapters::localPattern2, 1, 2, std::nullopt, std::nullopt, false));
    list.push_back(make(chapters::localPattern3, 1, std::nullopt, std::nullopt, "number", false));
    list.push_back(make(chapters::localPattern4, 1, std::nullopt, std::nullopt, "number", false));
    list.push_back(make(chapters::localPattern5, 1, std::nullopt, std::nullopt, "roman", false));
    list.push_back(make(chapters::localPattern6, 1, std::nullopt, std::nullopt, "parenthesized-number", true));
    // The one entry with a prefix group. Its number comes last, in group 3, after the prefix in 1
    // and the unit in 2.
    list.push_back(make(chapters::localPattern7, 3, 2, 1, std::nullopt, false));
    list.push_back(make(chapters::localPattern8, 1, std::nullopt, std::nullopt, "number", true));
    list.push_back(make(chapters::localPattern9, 1, std::nullopt, std::nullopt, "bare-local-number", true));
    return list;
  }();
  return patterns;
}

// Tries volumes marked by position before the numbered patterns. A pattern that matches but whose
// number can't be read doesn't end the search; the next one gets its turn.
std::optional<ReaderChapterSupplementalDetector::Match> ReaderChapterSupplementalDetector::localMatch(
    std::string_view text) {
  if (const auto groups = positionalVolume().firstMatchGroups(text)) {
    const std::string& position = (*groups)[1];
    // 上, 中 and 下 become 1, 2 and 3. Zero means some other text was captured, and the line falls
    // through to the patterns below.
    std::int64_t value = 0;
    if (position == "上") value = 1;
    else if (position == "中") value = 2;
    else if (position == "下") value = 3;
    if (value != 0) {
      Match m;
      m.number = value;
      m.series = "local:named-container";
      m.unit = firstCodePoint((*groups)[2]);
      m.isContainer = true;
      m.isExplicitHeading = true;
      return m;
    }
  }
  for (const auto& pattern : localPatterns()) {
    const auto groups = pattern.expression.firstMatchGroups(text);
    if (!groups) continue;
    const auto number = ReaderChapterDetector::parseNumber((*groups)[static_cast<std::size_t>(pattern.numberGroup)]);
    if (!number) continue;
    Match m;
    m.number = *number;
    if (pattern.unitGroup) {
      const auto unit = firstCodePoint((*groups)[static_cast<std::size_t>(*pattern.unitGroup)]);
      // An empty capture leaves unit unset, so the series choice below treats it as having no
      // unit.
      if (!unit.empty()) m.unit = unit;
    }
    std::string prefix;
    if (pattern.prefixGroup)
      prefix = std::string(text::trimWhitespace((*groups)[static_cast<std::size_t>(*pattern.prefixGroup)]));
    // A series fixed by the pattern wins. Otherwise it is built from the unit, with the
    // lower-cased prefix added if there is one: unit 卷 with prefix "Foo" gives "卷:foo", and 卷
    // alone gives "卷".
    if (pattern.series) m.series = *pattern.series;
    else if (!m.unit) m.series = "number";
    else if (prefix.empty()) m.series = *m.unit;
    else m.series = *m.unit + ":" + text::lowercased(prefix);
    // A unit, when present, decides by itself: 卷 is a container, 章 is not. The pattern's own flag
    // counts only without a unit.
    m.isContainer = m.unit ? isLocalContainerUnit(*m.unit) : pattern.isContainer;
    m.isBareNumber = pattern.isBareNumber;
    m.isExplicitHeading = false;
    return m;
  }
  return std::nullopt;
}

// Builds two expressions for each word group, one with the word before the number and one with the
// number before the word. Both must keep the number in capture group 1, where internationalMatch
// reads it, so a word list may only use non-capturing groups.
const std::vector<ReaderChapterSupplementalDetector::InternationalPattern>&
ReaderChapterSupplementalDetector::internationalPatterns() {
  static const std::vector<InternationalPattern> patterns = [] {
    struct Group {
      std::string_view series;
      bool container;
      std::string_view words;
    };
    const Group groups[] = {
        {"international:chapter", false, chapters::internationalChapterWords},
        {"international:act", true, chapters::internationalActWords},
        {"international:scene", false, chapters::internationalSceneWords},
        {"international:volume", true, chapters::internationalVolumeWords},
        {"international:part", true, chapters::internationalPartWords},
        {"international:book", true, chapters::internationalBookWords},
    };
    // Deliberately wide: digits, Roman numerals and spelled-out words all fit, and parseNumber
    // later decides whether the run is a number.
    const std::string numberText = R"([\p{L}\p{M}\p{Nd}]+)";
    // Requires a space, the line's end or punctuation after the match, so the number can't stop in
    // the middle of a run: from "12abc" it can't take just "12".
    const std::string tail = R"((?:\s|$|[.:：\-–—]).*$)";
    std::vector<InternationalPattern> list;
    for (const auto& g : groups) {
      InternationalPattern wordFirst;
      wordFirst.expression = ReaderRegex::caseless("^(?:" + std::string(g.words) + ")" + R"(\s*[:：.\-–—]?\s*)" +
                                                   "(" + numberText + ")" + tail);
      wordFirst.series = std::string(g.series);
      wordFirst.isContainer = g.container;
      list.push_back(std::move(wordFirst));
      InternationalPattern numberFirst;
      // The raw literal in the middle closes the number group and opens the word group, so the
      // parentheses balance only once all pieces are joined.
      numberFirst.expression = ReaderRegex::caseless("^(" + numberText + R"()\s*[:：.\-–—]?\s*(?:)" +
                                                     std::string(g.words) + ")" + tail);
      numberFirst.series = std::string(g.series);
      numberFirst.isContainer = g.container;
      // Only number-first patterns set a maximum, and other code depends on that: it enables the
      // two-word exception in internationalMatch and picks the label in allPatterns.
      numberFirst.maximumLength = 48;
      list.push_back(std::move(numberFirst));
    }
    return list;
  }();
  return patterns;
}

std::optional<ReaderChapterSupplementalDetector::Match> ReaderChapterSupplementalDetector::internationalMatch(
    std::string_view text) {
  const bool uppercaseStart = passesUppercaseGate(text);
  // Length and word count are worked out at most once per line, and only when a pattern with a
  // maximum needs them.
  std::optional<std::size_t> length;
  std::optional<bool> twoWords;
  for (const auto& pattern : internationalPatterns()) {
    bool passes = !pattern.requiresLeadingUppercase || uppercaseStart;
    if (pattern.maximumLength) {
      // The count is taken with the first pattern's maximum and reused for the rest, which fits as
      // long as they share the same one.
      if (!length) length = text::graphemeCount(text, *pattern.maximumLength);
      if (*length > *pattern.maximumLength) continue;
      if (!twoWords) twoWords = wordCount(text) == 2;
      // A line of exactly two words passes without an upper-case start: "first chapter" gets
      // through, while "first chapter begins" has to satisfy the gate if the pattern requires it.
      passes = passes || *twoWords;
    }
    if (!passes) continue;
    const auto groups = pattern.expression.firstMatchGroups(text);
    if (!groups) continue;
    const auto number = ReaderChapterDetector::parseNumber((*groups)[1]);
    if (!number) continue;
    // A container reading is dropped when the line also mentions a chapter. The loop continues, so
    // a later pattern that is no container can still match.
    if (pattern.isContainer && chapterMention().matches(text)) continue;
    Match m;
    m.number = *number;
    m.series = pattern.series;
    m.isContainer = pattern.isContainer;
    m.isExplicitHeading = true;
    return m;
  }
  return std::nullopt;
}

// The paired forms go first because a line holding two numbers may also fit a pattern for one,
// which would lose the other number.
std::optional<ReaderChapterSupplementalDetector::Match> ReaderChapterSupplementalDetector::firstMatch(
    std::string_view text) {
  if (auto m = actSceneMatch(text)) return m;
  if (auto m = bookChapterMatch(text)) return m;
  if (auto m = localMatch(text)) return m;
  return internationalMatch(text);
}

// The pointers refer to the static patterns, so they stay valid after the call.
std::vector<std::pair<std::string, const text::ReaderRegex*>> ReaderChapterSupplementalDetector::allPatterns() {
  std::vector<std::pair<std::string, const text::ReaderRegex*>> list;
  list.emplace_back(std::string(chapters::actScenePattern), &actScene());
  list.emplace_back(std::string(chapters::bookChapterPattern), &bookChapter());
  list.emplace_back(std::string(chapters::positionalVolumePattern), &positionalVolume());
  list.emplace_back(std::string(chapters::chapterMentionPattern), &chapterMention());
  int k = 1;
  // The numbers follow the list's order, which now agrees with the names localPattern1 to
  // localPattern9; reordering the list would break that.
  for (const auto& p : localPatterns()) list.emplace_back("local pattern " + std::to_string(k++), &p.expression);
  for (const auto& p : internationalPatterns())
    list.emplace_back(p.series + (p.maximumLength ? " number first" : " word first"), &p.expression);
  return list;
}

} // namespace reader
