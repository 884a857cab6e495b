/*
 * Finds the trimmed, non-blank lines of a chunk and answers questions about them by offset: which
 * one holds the reading position, and what is to be spoken next. One scanner produces the ranges
 * in text order, and its visitors decide what to keep and when to stop. Offsets and ranges count
 * UTF-16 units even where the chunk comes in as UTF-8, so those overloads convert first.
 */
#include "readaloud/text/ReaderSpeechParagraph.h"

#include "foundation/Utf16.h"

#include <algorithm>

namespace readaloud {

namespace {

constexpr char16_t ideographicSpace = 0x3000;
constexpr char16_t numberSign = u'#';
constexpr char16_t fullWidthNumberSign = 0xFF03;
constexpr int maximumHeadingMarks = 6;

// The range 9 to 13 takes in vertical tab and form feed besides tab, line feed and carriage
// return.
bool isBlank(char16_t unit) { return (unit >= 9 && unit <= 13) || unit == 32 || unit == ideographicSpace; }
bool isHeadingMark(char16_t unit) { return unit == numberSign || unit == fullWidthNumberSign; }
bool isInlineBlank(char16_t unit) { return unit == u'\t' || unit == u' ' || unit == ideographicSpace; }
// Where a picture stands in a book's text.
constexpr char16_t objectReplacement = 0xFFFC;

bool isPicturesOnly(std::u16string_view text) {
  return std::ranges::all_of(text, [](char16_t unit) { return unit == objectReplacement || isBlank(unit); });
}

std::string slice(std::u16string_view text, ReaderSpeechRange range) {
  return foundation::toUtf8(
      text.substr(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length)));
}

// The ranges only; the texts are made by the callers that need them.
template <class Visit>
void forEachParagraphRange(std::u16string_view text, Visit visit) {
  // Visits the lines in order until the visitor returns false; ranges exclude the blanks at both
  // ends, and lines of blanks alone are not visited. In "  ab \r\n\r\ncd" the visits are location
  // 2, length 2 and location 9, length 2.
  const int length = static_cast<int>(text.size());
  int start = 0;
  while (start <= length) {
    int lineEnd = start;
    while (lineEnd < length && text[lineEnd] != u'\r' && text[lineEnd] != u'\n') ++lineEnd;
    int first = start;
    int last = lineEnd;
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    if (last > first && !visit(ReaderSpeechRange{first, last - first})) return;
    if (lineEnd >= length) return;
    start = lineEnd + ((text[lineEnd] == u'\r' && lineEnd + 1 < length && text[lineEnd + 1] == u'\n') ? 2 : 1);
  }
}

} // namespace

std::vector<ReaderSpeechParagraph> ReaderSpeechParagraph::paragraphs(std::u16string_view chunk) {
  std::vector<ReaderSpeechParagraph> result;
  forEachParagraphRange(chunk, [&](ReaderSpeechRange range) {
    result.push_back({slice(chunk, range), range});
    return true;
  });
  return result;
}

std::vector<ReaderSpeechParagraph> ReaderSpeechParagraph::paragraphs(std::string_view chunk) {
  // The converted text is a temporary that lasts until the call returns; the paragraphs hold their
  // own copies of the text.
  return paragraphs(std::u16string_view(foundation::toUtf16(chunk)));
}

std::optional<std::size_t>
ReaderSpeechParagraph::indexContaining(int offset, const std::vector<ReaderSpeechParagraph>& paragraphs) {
  if (paragraphs.empty()) return std::nullopt;
  offset = std::max(offset, 0);
  // Range ends are exclusive. With paragraphs at 2 to 4 and 9 to 11, offset 3 gives index 0,
  // offset 4 falls in the gap and gives 1, and offset 20 gives the last, 1. The second loop needs
  // the list in text order to find the nearest following paragraph.
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (paragraphs[i].range.location <= offset && offset < paragraphs[i].range.end()) return i;
  }
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (paragraphs[i].range.location > offset) return i;
  }
  return paragraphs.size() - 1;
}

std::optional<ReaderSpeechRange> ReaderSpeechParagraph::rangeContaining(int offset, std::string_view chunk) {
  const std::u16string text = foundation::toUtf16(chunk);
  // The same choice as indexContaining(), without making the paragraph texts.
  offset = std::max(offset, 0);
  // One pass collects all three candidates and stops early at a containing range. Without any
  // paragraph all stay empty, and so does the result.
  std::optional<ReaderSpeechRange> containing, following, last;
  forEachParagraphRange(text, [&](ReaderSpeechRange range) {
    if (range.location <= offset && offset < range.end()) {
      containing = range;
      return false;
    }
    if (!following && range.location > offset) following = range;
    last = range;
    return true;
  });
  if (containing) return containing;
  if (following) return following;
  return last;
}

int ReaderSpeechParagraph::contentStart(std::u16string_view chunk, ReaderSpeechRange range) {
  // For "## Title" at location 10 the result is 13. "#tag" has no blank after its mark and
  // "####### x" has a seventh mark where the blank should be, so both keep their own location and
  // the marks are spoken.
  const int end = std::min(range.end(), static_cast<int>(chunk.size()));
  int position = range.location;
  int marks = 0;
  while (position < end && marks < maximumHeadingMarks && isHeadingMark(chunk[position])) {
    ++position;
    ++marks;
  }
  if (marks == 0 || position >= end || !isInlineBlank(chunk[position])) return range.location;
  while (position < end && isInlineBlank(chunk[position])) ++position;
  return position;
}

std::optional<ReaderSpeechParagraph::Segment> ReaderSpeechParagraph::utteranceSegment(std::u16string_view chunk,
                                                                                      int offset) {
  offset = std::clamp(offset, 0, static_cast<int>(chunk.size()));
  std::optional<Segment> segment;
  forEachParagraphRange(chunk, [&](ReaderSpeechRange range) {
    if (range.end() <= offset) return true;
    // An offset inside the heading marks moves on to the words, while one further in is kept: "##
    // Title" is spoken as "Title" from offset 0 and as "tle" from offset 5.
    const int start = std::max(offset, contentStart(chunk, range));
    // The test looks at the rest from the start position, so a paragraph with only a picture left
    // to read is passed over too.
    if (isPicturesOnly(chunk.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(range.end() - start))))
      return true;
    if (range.end() - start >= 1) {
      const ReaderSpeechRange spoken{start, range.end() - start};
      segment = Segment{slice(chunk, spoken), spoken};
    }
    // Only the first paragraph with words that ends after the offset is considered.
    return false;
  });
  return segment;
}

std::optional<ReaderSpeechParagraph::Segment> ReaderSpeechParagraph::utteranceSegment(std::string_view chunk,
                                                                                      int offset) {
  return utteranceSegment(std::u16string_view(foundation::toUtf16(chunk)), offset);
}

} // namespace readaloud
