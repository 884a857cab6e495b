#pragma once
// One page of one chunk: its characters as a UTF-16 range of the chunk, their
// text, the images placed among them and how its first line starts. A chunk's
// last page may go on into the next chunk of the same chapter, so that a
// paragraph cut at the chunk's end still fills the page: `tailLength` UTF-16
// units from that chunk's start follow the range, in `text` and
// `inlineImages` too.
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

// A table's row on a page as the whole chunk lays it out: where it starts in
// the page's text (bytes) and its tab stops, none for a row of text.
struct ReaderTableRow {
  std::size_t byteOffset = 0;
  std::vector<int> tabStops;
  bool operator==(const ReaderTableRow&) const = default;
};

struct ReaderPageSlice {
  std::int64_t chunkIndex = 0;
  Utf16Range range;
  std::string text;
  std::vector<ReaderInlineImage> inlineImages;
  bool startsAtParagraphBoundary = true;
  bool firstLineIsTitle = false;
  std::int64_t tailLength = 0;
  // Its tables' rows, laid out once for the whole table, so that a table over two pages keeps one look.
  std::vector<ReaderTableRow> tableRows = {};

  // "chunk:location:length:images", e.g. "3:120:800:2", and "+tail" for a tail ("3:120:800:2+64").
  std::string id() const;
  bool operator==(const ReaderPageSlice&) const = default;
};

} // namespace reader
