#pragma once
// Finds the chapter headings of a plain-text book. Pure functions of the text;
// the tables and patterns behind them are built once per process.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reader {

namespace text {
class ReaderRegex;
}

struct ReaderChapterDetector {
  // A detected heading. `start` is the UTF-16 offset of the heading line's
  // first character in the text given to the detector.
  struct Heading {
    std::string title;
    std::int64_t start = 0;
    bool operator==(const Heading&) const = default;
  };

  // One line that may be a heading. `start` is the byte offset of the line in
  // the UTF-8 text, `utf16Offset` the same place in UTF-16 units.
  struct Candidate {
    std::string title;
    std::int64_t start = 0;
    std::int64_t utf16Offset = 0;
    std::optional<std::int64_t> number;
    std::string series;
    bool isSpecial = false;
    bool isMarkdown = false;
    bool isBareNumber = false;
    bool isContainer = false;
    std::optional<std::string> unit;
    bool operator==(const Candidate&) const = default;
  };

  // Strict scan for 第 + number + unit lines (and 卷 + number volumes), kept only when they look like the
  // book's structure; absent otherwise.
  static std::optional<std::vector<Heading>> headings(std::string_view text);
  // headings(), unless the strict scan passed over what only the full
  // detection follows: a chapter 1 met again (a contents listing before the
  // text, or chapter numbers starting again in each volume) or a closing
  // special title after the last heading. Callers that show a book's
  // chapters take this before the full detection.
  static std::optional<std::vector<Heading>> completeStrictHeadings(std::string_view text);
  // The full detection; never absent, possibly empty.
  static std::vector<Heading> detectHeadings(std::string_view text);
  static std::vector<Heading> strictScan(std::string_view text);
  // The strict scan of the lines from byteStart on (a line start whose UTF-16
  // offset is utf16Start); positions stay those of the whole text.
  static std::vector<Heading> strictScan(std::string_view text, std::size_t byteStart, std::int64_t utf16Start);

  // Line classification.
  static std::vector<Candidate> candidates(std::string_view text);
  static std::optional<Candidate> candidate(std::string_view line, std::int64_t start, std::int64_t utf16Offset);
  static std::optional<std::vector<std::string>> firstMatchGroups(const text::ReaderRegex* pattern,
                                                                  std::string_view text);
  static bool looksLikeSentence(std::string_view text);
  static bool looksLikeSentence(std::string_view text, const std::optional<std::string>& unit);
  static bool hasClauseSeparator(std::string_view text);
  static bool hasSentenceAfterListNumber(std::string_view text, std::string_view series);
  static const std::vector<std::string>& specialTitles();
  static const std::vector<std::string>& startOnlyTitles();

  static std::vector<Candidate> removeContentsListing(std::vector<Candidate> candidates);
  // Where a leading contents listing ends: the index of the first candidate
  // kept from the text, when a listing was found.
  static std::optional<std::size_t> contentsListingCut(const std::vector<Candidate>& candidates);

  // Every compiled pattern of the heading rules, named, so a pattern that
  // failed to compile (and would silently never match) can be found.
  static std::vector<std::pair<std::string, const text::ReaderRegex*>> compiledPatterns();

  // The number of a volume line written 卷 + numeral (卷一, 卷十二　风起,
  // 卷3：归来): the numeral right after 卷, then the line's end, a space or a
  // colon or dash before a title, in a short line that is no sentence. None
  // for anything else (卷起袖子…).
  static std::optional<std::int64_t> bareVolumeNumber(std::string_view line);
  // Digits of any script, number words, Roman and Chinese numerals.
  static std::optional<std::int64_t> parseNumber(std::string_view text);
};

} // namespace reader
