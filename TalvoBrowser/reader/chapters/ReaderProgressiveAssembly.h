#pragma once
// Builds the chunks and chapters of a growing prefix of one text, the way
// ReaderDocument::makeChunksAndChapters does without detection, but keeps the
// chunks of every chapter section it has made: a later call with more headings
// chunks only the sections that are new or whose end moved, and the documents
// share the texts of the rest.
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/formats/ReaderChunkList.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/text/Utf16ByteIndex.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

class ReaderProgressiveAssembly {
public:
  ReaderProgressiveAssembly(std::string_view text, std::string title, text::Utf16ByteIndex& index);

  struct Result {
    ReaderChunkList chunks;
    std::vector<ReaderNavigationChapter> chapters;
  };
  // The text up to endUTF16Offset with the given headings (ascending, in
  // whole-text offsets, all before the end).
  Result build(const std::vector<ReaderChapterDetector::Heading>& headings, std::int64_t endUTF16Offset);

private:
  struct Section {
    std::string title;
    std::size_t from = 0;
    std::size_t to = 0;
    std::vector<ReaderChunkList::SharedChunk> chunks;
  };
  const std::string& prefaceTitle();

  std::string_view text;
  std::string bookTitle;
  text::Utf16ByteIndex& index;
  std::vector<Section> sections;
  std::optional<std::string> preface;
};

} // namespace reader
