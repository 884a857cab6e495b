// (e) A plain-text book: encoding detection and decoding, chapter detection and
// the cut into chunks. The chunks must hold the decoded text exactly once, in
// order, and every chapter must point at a chunk. Input: the file's bytes.
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/formats/ReaderDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)reader::ReaderDocument::candidateEncodings(bytes, "en");
  (void)reader::ReaderDocument::candidateEncodings(bytes, "zh-Hans");
  const auto text = reader::ReaderDocument::decodeText(bytes);
  if (!text) return 0;

  auto document = reader::ReaderDocument::makeDocument(bytes, "Book", std::nullopt);
  fuzzCheck(document.has_value(), "decoded text but no document");
  fuzzCheck(!document->chunks.empty(), "a document without chunks");
  fuzzCheck(!document->chapters.empty(), "a document without chapters");
  std::string joined;
  for (const auto& chunk : document->chunks) joined += chunk;
  fuzzCheck(joined == *text, "the chunks do not hold the text exactly once");
  std::int64_t previous = -1;
  for (const auto& chapter : document->chapters) {
    fuzzCheck(chapter.chunkIndex >= 0 && chapter.chunkIndex < static_cast<std::int64_t>(document->chunks.size()),
              "a chapter points outside the chunks");
    fuzzCheck(chapter.chunkIndex > previous, "chapters out of order or sharing a chunk");
    previous = chapter.chunkIndex;
  }

  // The detector on its own, as the index cache would call it.
  for (const auto& heading : reader::ReaderChapterDetector::detectHeadings(*text))
    fuzzCheck(heading.start >= 0, "a heading before the text");
  return 0;
}
