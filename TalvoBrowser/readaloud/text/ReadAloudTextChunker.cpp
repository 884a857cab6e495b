#include "readaloud/text/ReadAloudTextChunker.h"

#include "reader/text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace readaloud {

namespace {

bool isSentenceMark(char32_t c) {
  switch (c) {
  case U'\u3002':
  case U'\uFF01':
  case U'\uFF1F':
  case U'!':
  case U'?':
  case U'\uFF1B':
  case U';':
  case U'\n': return true;
  default: return false;
  }
}

// Byte offsets of every grapheme boundary, the text's start and end included.
std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
  std::vector<std::size_t> boundaries{0};
  UErrorCode status = U_ZERO_ERROR;
  // Making an iterator costs far more than using one: each thread keeps its own.
  thread_local std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status) || !iterator) {
    utext_close(utext);
    // Without ICU's data every code point counts as one character.
    for (std::size_t i = 0; i < text.size();) {
      reader::text::nextCodePoint(text, i);
      boundaries.push_back(i);
    }
    return boundaries;
  }
  iterator->setText(utext, status);
  for (int32_t next = iterator->next(); next != icu::BreakIterator::DONE; next = iterator->next())
    boundaries.push_back(static_cast<std::size_t>(next));
  utext_close(utext);
  return boundaries;
}

void appendTrimmed(std::vector<std::string>& out, std::string_view piece) {
  const std::string_view trimmed = reader::text::trimWhitespace(piece);
  if (!trimmed.empty()) out.emplace_back(trimmed);
}

} // namespace

std::vector<std::string> ReadAloudTextChunker::pieces(std::string_view paragraph, int limit) {
  const std::size_t window = static_cast<std::size_t>(std::max(limit, 1));
  // A character takes at least one byte: a paragraph of no more bytes than the limit fits.
  if (paragraph.size() <= window) return {std::string(paragraph)};
  const std::vector<std::size_t> bounds = graphemeBoundaries(paragraph);
  const std::size_t count = bounds.size() - 1;
  if (count <= window) return {std::string(paragraph)};

  std::vector<std::string> result;
  std::size_t start = 0; // grapheme index of the remainder's start
  while (count - start > window) {
    std::size_t cut = start + window;
    for (std::size_t k = start + window; k-- > start;) {
      std::size_t byte = bounds[k];
      if (isSentenceMark(reader::text::nextCodePoint(paragraph, byte))) {
        cut = k + 1;
        break;
      }
    }
    appendTrimmed(result, paragraph.substr(bounds[start], bounds[cut] - bounds[start]));
    start = cut;
  }
  appendTrimmed(result, paragraph.substr(bounds[start]));
  return result;
}

std::vector<std::string> ReadAloudTextChunker::chunks(std::string_view text, int maxLength) {
  const int limit = std::max(maxLength, minimumLimit);
  std::vector<std::string> result;
  std::size_t lineStart = 0;
  while (lineStart <= text.size()) {
    // "\r\n" and a lone "\r" end a line like "\n".
    std::size_t lineEnd = text.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::string_view line = reader::text::trimWhitespace(text.substr(lineStart, lineEnd - lineStart));
    if (!line.empty()) {
      for (std::string& piece : pieces(line, limit)) result.push_back(std::move(piece));
    }
    if (lineEnd >= text.size()) break;
    lineStart = lineEnd + ((text[lineEnd] == '\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == '\n') ? 2 : 1);
  }
  return result;
}

} // namespace readaloud
