/*
 * Recognises headings that name a preface and picks a preface title in the language of the book's
 * text.
 */
#include "reader/layout/ReaderPrefaceTitle.h"

#include "language/AppLanguage.h"
#include "language/StringTables.h"
#include "reader/formats/ChineseTextDetection.h"
#include "reader/text/Unicode.h"

#include <array>

namespace reader {
namespace {

constexpr std::array<std::string_view, 11> prefaceTitles = {
    "preface", "prologue", "introduction", "前言", "序言", "序", "序章", "楔子", "引子", "引言", "导言",
};
constexpr std::size_t languageSampleScalars = 32768;

// Strips up to six leading hashes and the white space after them: "## Preface" gives "Preface". A
// title without a hash comes back unchanged.
std::string_view withoutMarkdownMark(std::string_view title) {
  std::size_t hashes = 0;
  while (hashes < title.size() && hashes < 6 && title[hashes] == '#') ++hashes;
  if (hashes == 0) return title;
  title.remove_prefix(hashes);
  std::size_t i = 0;
  while (i < title.size()) {
    std::size_t next = i;
    if (!text::isWhitespaceOrNewline(text::nextCodePoint(title, next))) break;
    i = next;
  }
  return title.substr(i);
}

// The key is looked up first so that a table without it yields the fallback.
std::string tableText(std::string_view tag, std::string_view key, std::string_view fallback) {
  const auto& table = stringtables::table(tag);
  if (table.find(key) == table.end()) return std::string(fallback);
  return AppLanguage::localizedIn(tag, key);
}

} // namespace

// The whole title must match, ignoring case and outer white space; "Preface to the plays" does
// not.
bool isReaderPrefaceTitle(std::string_view title) {
  const std::string key = text::lowercased(text::trimWhitespace(withoutMarkdownMark(title)));
  for (const auto t : prefaceTitles)
    if (key == t) return true;
  return false;
}

std::string localizedReaderPrefaceTitle(std::string_view bookText) {
  std::size_t end = 0;
  // Advancing by code points keeps `end` off the middle of a character, and the limit bounds the
  // work for long books.
  for (std::size_t scalars = 0; end < bookText.size() && scalars < languageSampleScalars; ++scalars)
    text::nextCodePoint(bookText, end);
  if (isDominantlyChinese(bookText.substr(0, end))) return tableText("zh-Hans", l10nKey("reader.preface"), "前言");
  return tableText("en", l10nKey("reader.preface"), "Preface");
}

} // namespace reader
