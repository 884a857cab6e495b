/*
 * Finds chapter headings by reading a table of contents and then looking for its entries as lines
 * elsewhere in the text. headings() splits the text into trimmed lines with UTF-16 offsets and
 * takes the first contents title found in the first or last quarter. It gathers the entries below
 * that title as a set of keys, then returns the lines outside the block whose key is in the set.
 * Entries and lines go through the same matchKey(), so differences in case, accents, edge
 * punctuation and spacing do not prevent a match.
 */
#include "reader/chapters/ReaderContentsChapterDetector.h"

#include "reader/chapters/HeadingPatterns.h"
#include "reader/text/LineWalk.h"
#include "reader/text/Unicode.h"

#include "foundation/Utf16.h"

#include <unordered_set>

namespace reader {
namespace {

constexpr std::string_view contentsTitles[] = {"contents", "table of contents", "indice"};
// Compared with the output of matchKey(), so a new title must be written here in its folded form,
// as "indice" is. These keys are dropped from the result even when the block lists them as
// entries.
constexpr std::string_view excludedTitles[] = {"page", "pag", "notas", "notes", "footnotes", "indice", "contents"};
// Counted from the title line itself, so at most 319 lines below it are read.
constexpr std::size_t blockLineLimit = 320;
constexpr std::int64_t smallTextLength = 131072;
// Equal to smallTextLength / 8, so the reach does not jump where the proportional rule takes over.
constexpr std::int64_t smallTextReach = 16384;

bool isPunctuation(char32_t c) {
  return c == '.' || c == ',' || c == ':' || c == ';' || c == '[' || c == ']' || c == '(' || c == ')';
}

template <std::size_t N>
bool isOneOf(std::string_view key, const std::string_view (&list)[N]) {
  for (const auto k : list)
    if (k == key) return true;
  return false;
}

// The title is a view into the caller's text and must not outlive it; lines() makes copies for
// that reason.
struct LineView {
  std::string_view title;
  std::int64_t offset;
};

std::vector<LineView> lineViews(std::string_view text) {
  std::vector<LineView> out;
  text::walkLines(text, 0, text.size(), 0, text::LineWalkOptions{true},
                  [&](std::string_view line, std::size_t, std::size_t utf16Start) {
                    out.push_back({text::trimWhitespace(line), static_cast<std::int64_t>(utf16Start)});
                    return true;
                  });
  return out;
}

// No code point from the CJK blocks on folds to the Latin letters of the
// contents titles, so such lines are skipped without folding them.
bool mayBeContentsTitle(std::string_view line) {
  if (line.empty()) return false;
  for (std::size_t i = 0; i < line.size();)
    if (text::nextCodePoint(line, i) >= 0x2E80) return false;
  return true;
}

} // namespace

const text::ReaderRegex& ReaderContentsChapterDetector::leadingWordPattern() {
  static const text::ReaderRegex r = text::ReaderRegex::caseless(chapters::leadingWordPattern);
  return r;
}

const text::ReaderRegex& ReaderContentsChapterDetector::trailingNumberPattern() {
  static const text::ReaderRegex r = text::ReaderRegex::caseless(chapters::trailingNumberPattern);
  return r;
}

std::vector<ReaderContentsChapterDetector::Line> ReaderContentsChapterDetector::lines(std::string_view text) {
  std::vector<Line> out;
  for (const auto& v : lineViews(text)) out.push_back({std::string(v.title), v.offset});
  return out;
}

std::string ReaderContentsChapterDetector::matchKey(std::string_view title) {
  // Must stay a named variable, because the trimmed views below point into it. For example
  // "[Contents]:" becomes "contents".
  const std::string folded = text::caseAndDiacriticFolded(title);
  auto trimmed = text::trimWhitespace(folded);
  trimmed = text::trim(trimmed, isPunctuation);
  return text::collapseWhitespace(trimmed);
}

std::optional<std::string> ReaderContentsChapterDetector::entryTitle(std::string_view line, bool isTrailing) {
  const auto& trailing = trailingNumberPattern();
  bool hasTrailingNumber = false;
  std::string cleaned;
  std::size_t position = 0;
  // Copies the pieces between the matches, so each match of the trailing number pattern is cut out
  // of the entry wherever it stands in the line.
  while (position <= line.size()) {
    const auto found = trailing.find(line, position);
    if (!found) break;
    hasTrailingNumber = true;
    cleaned.append(line.substr(position, found->first - position));
    if (found->second == found->first) { // empty matches cannot happen; stay safe
      if (found->second >= line.size()) break;
      cleaned.push_back(line[found->second]);
      position = found->second + 1;
      continue;
    }
    position = found->second;
  }
  if (position < line.size()) cleaned.append(line.substr(position));
  const auto text = text::trimWhitespace(cleaned);
  const std::size_t count = text::graphemeCount(text, 80);
  if (count < 3 || count > 80) return std::nullopt;
  std::string letters;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = text::nextCodePoint(text, i);
    if (text::isLetter(c)) text::appendCodePoint(letters, c);
  }
  if (letters.empty()) return std::nullopt;
  // Letters without case equal their own uppercase form, so entries in such scripts pass the first
  // test. A mixed-case entry with no leading word passes only if the contents stand at the end of
  // the book and a number was cut from the line.
  if (text::uppercased(letters) == letters || leadingWordPattern().matches(text) || (isTrailing && hasTrailingNumber))
    return std::string(text);
  return std::nullopt;
}

std::vector<ReaderChapterDetector::Heading> ReaderContentsChapterDetector::headings(std::string_view text) {
  std::vector<ReaderChapterDetector::Heading> result;
  const auto all = lineViews(text);
  if (all.empty()) return result;
  const auto length = static_cast<std::int64_t>(foundation::utf16Length(text));

  std::optional<std::size_t> titleIndex;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto offset = all[i].offset;
    // The quarter test is multiplied out to avoid rounding: with a length of 1000, offsets below
    // 250 or above 750 qualify.
    if (!(4 * offset < length || 4 * offset > 3 * length)) continue;
    if (!mayBeContentsTitle(all[i].title)) continue;
    if (isOneOf(matchKey(all[i].title), contentsTitles)) {
      titleIndex = i;
      break;
    }
  }
  if (!titleIndex) return result;
  const std::int64_t titleOffset = all[*titleIndex].offset;
  const bool isTrailing = 4 * titleOffset > 3 * length;

  // The block of entries under the title.
  std::unordered_set<std::string> entryKeys;
  std::int64_t lastEntryOffset = titleOffset;
  const std::int64_t reach = length < smallTextLength ? smallTextReach : length / 8;
  std::size_t blankRun = 0;
  std::size_t nonBlank = 0;
  const std::size_t end = std::min(*titleIndex + blockLineLimit, all.size());
  for (std::size_t i = *titleIndex + 1; i < end; ++i) {
    if (all[i].offset - titleOffset > reach) break;
    if (all[i].title.empty()) {
      ++blankRun;
      // Three blank lines in a row close the block only after more than two entries or text lines,
      // so a gap right under the title does not end it.
      if (blankRun >= 3 && (entryKeys.size() > 2 || nonBlank > 2)) break;
      continue;
    }
    blankRun = 0;
    ++nonBlank;
    if (const auto entry = entryTitle(all[i].title, isTrailing)) {
      entryKeys.insert(matchKey(*entry));
      // Moves only for accepted entries, so the search for headings starts after the last real
      // entry and not after other text read within the reach.
      lastEntryOffset = all[i].offset;
    }
  }
  // The set counts distinct keys, so one title repeated three times is not enough.
  if (entryKeys.size() < 3) return result;

  for (const auto& line : all) {
    // Contents near the start are matched against what follows the last entry, contents at the end
    // against what precedes the title. Either way the entries are not reported as headings
    // themselves.
    const bool eligible = isTrailing ? line.offset < titleOffset : line.offset > lastEntryOffset;
    if (!eligible || line.title.empty()) continue;
    const std::string key = matchKey(line.title);
    // A key stays in the set after a match, so a title that recurs in the body gives one heading
    // per line, in text order.
    if (entryKeys.count(key) && !isOneOf(key, excludedTitles))
      result.push_back({std::string(line.title), line.offset});
  }
  return result;
}

} // namespace reader
