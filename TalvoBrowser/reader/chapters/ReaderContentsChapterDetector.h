#pragma once
// Chapter headings found through a table of contents: the titles listed under
// a contents heading near the start or the end of the book, found again as
// lines elsewhere in the text.
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/text/ReaderRegex.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

struct ReaderContentsChapterDetector {
  struct Line {
    std::string title; // trimmed, possibly empty
    std::int64_t offset = 0; // UTF-16 offset of the line start
  };

  static std::vector<ReaderChapterDetector::Heading> headings(std::string_view text);

  static std::vector<Line> lines(std::string_view text);
  static std::string matchKey(std::string_view title);
  // The cleaned entry text when the line is a contents entry.
  static std::optional<std::string> entryTitle(std::string_view line, bool isTrailing);

  static const text::ReaderRegex& leadingWordPattern();
  static const text::ReaderRegex& trailingNumberPattern();
};

} // namespace reader
