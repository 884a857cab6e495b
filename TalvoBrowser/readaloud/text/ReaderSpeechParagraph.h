#pragma once
// Paragraphs of one chunk with their UTF-16 ranges: one utterance never
// crosses a paragraph end, and the reader highlights the paragraph that holds
// the reading position. Blank here means tab, line breaks, space and U+3000
// only; a no-break space belongs to the text.
#include "readaloud/text/ReaderSpeechRange.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace readaloud {

struct ReaderSpeechParagraph {
  std::string text; // UTF-8, trimmed
  ReaderSpeechRange range;

  bool operator==(const ReaderSpeechParagraph&) const = default;

  static std::vector<ReaderSpeechParagraph> paragraphs(std::string_view chunk);
  static std::vector<ReaderSpeechParagraph> paragraphs(std::u16string_view chunk);
  // The paragraph holding the offset; an offset in a gap belongs to the next
  // paragraph, one past the last to the last.
  static std::optional<std::size_t> indexContaining(int offset, const std::vector<ReaderSpeechParagraph>& paragraphs);
  static std::optional<ReaderSpeechRange> rangeContaining(int offset, std::string_view chunk);
  // Where the speakable text starts: after a heading mark run ("## ") of at
  // most six marks followed by a blank.
  static int contentStart(std::u16string_view chunk, ReaderSpeechRange range);

  struct Segment {
    std::string text; // UTF-8
    ReaderSpeechRange range;
    bool operator==(const Segment&) const = default;
  };
  // The next utterance from the reading offset: the rest of one paragraph.
  // Paragraphs of pictures alone have nothing to say and are passed over.
  static std::optional<Segment> utteranceSegment(std::string_view chunk, int offset);
  static std::optional<Segment> utteranceSegment(std::u16string_view chunk, int offset);
};

// What the reader highlights while speaking.
struct ReaderSpeechParagraphHighlight {
  int chunkIndex = 0;
  ReaderSpeechRange range;
  bool operator==(const ReaderSpeechParagraphHighlight&) const = default;
};

} // namespace readaloud
