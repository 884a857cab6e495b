#pragma once
// One page of one chunk: its characters as a UTF-16 range of the chunk, their
// text, the images placed among them and how its first line starts.
#include <cstdint>
#include <string>
#include <vector>

#include "reader/formats/ReaderDocument.h"

namespace reader {

struct Utf16Range {
  std::int64_t location = 0;
  std::int64_t length = 0;

  std::int64_t end() const { return location + length; }
  bool contains(std::int64_t offset) const { return offset >= location && offset < end(); }
  bool operator==(const Utf16Range&) const = default;
};

struct ReaderPageSlice {
  std::int64_t chunkIndex = 0;
  Utf16Range range;
  std::string text;
  std::vector<ReaderInlineImage> inlineImages;
  bool startsAtParagraphBoundary = true;
  bool firstLineIsTitle = false;

  // "chunk:location:length:images", e.g. "3:120:800:2".
  std::string id() const;
  bool operator==(const ReaderPageSlice&) const = default;
};

} // namespace reader
