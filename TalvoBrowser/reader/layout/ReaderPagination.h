#pragma once
// Cuts the text of one chunk into pages that exactly fill a page size: the
// lines of each page, laid out by ReaderPageLook, fit the page height, and the
// page's view (set up by the same look) shows exactly them. Offsets and ranges
// are UTF-16 units of the chunk. Main thread: layouts come from GTK's context.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderGeometryTypes.h"
#include "reader/layout/ReaderPageLook.h"
#include "reader/layout/ReaderPageSlice.h"
#include "reader/layout/ReaderTextStyle.h"

namespace reader {

// How a chunk's pages meet its neighbours in the same chapter: the units of
// its start that the previous chunk's last page already shows, and the next
// chunk's text and images, which may fill its last page.
struct ReaderChunkSeam {
  std::int64_t carriedIn = 0;
  std::string_view following;
  const std::vector<ReaderInlineImage>* followingImages = nullptr;
};

struct ReaderPagination {
  // The pages of one chunk in order; never empty.
  static std::vector<ReaderPageSlice> paginate(std::string_view text, std::int64_t chunkIndex,
                                               const ReaderTextStyle& style,
                                               const std::vector<ReaderInlineImage>& inlineImages, ReaderSize pageSize);
  // The same from `seam.carriedIn` on, the last page filled from `seam.following`
  // (its `tailLength`). The tail never takes all that is visible of the next
  // chunk, so that chunk keeps a page of its own.
  static std::vector<ReaderPageSlice> paginate(std::string_view text, std::int64_t chunkIndex,
                                               const ReaderTextStyle& style,
                                               const std::vector<ReaderInlineImage>& inlineImages, ReaderSize pageSize,
                                               const ReaderChunkSeam& seam);

  // The look of a chunk as pagination measures it, and of one page as a view shows it.
  static ReaderPageLook chunkLook(std::string_view text, const ReaderTextStyle& style,
                                  const std::vector<ReaderInlineImage>& inlineImages, ReaderSize pageSize);
  static ReaderPageLook pageLook(const ReaderPageSlice& page, const ReaderTextStyle& style, ReaderSize pageSize);

  // Consecutive page ranges of the look's text, blank pages folded.
  static std::vector<Utf16Range> pageRanges(const ReaderPageLook& look, ReaderSize pageSize);
  // UTF-16 units of the look's text from `from` that fit one page; at least
  // one line, so cutting always moves on.
  static std::int64_t fittingLength(const ReaderPageLook& look, std::int64_t from, ReaderSize pageSize);

  // How many of a paragraph's `lines` a page keeps when only `fitting` fit: all
  // that fit, less one so that two go on together to the next page. Where
  // fewer than two would stay, the paragraph moves whole when its first line
  // is on this page (`startsOnPage`) below other lines (`holdsMoreAbove`);
  // else the page keeps all that fit, at least one, so cutting moves on.
  static int linesKeptOnPage(int fitting, int lines, bool startsOnPage, bool holdsMoreAbove);

  // True at offset 0 or less, and after LF or CR; false past the end.
  static bool startsAtParagraphBoundary(std::string_view text, std::int64_t offset);

  // Folds ranges holding only invisible characters into the range before them.
  static std::vector<Utf16Range> mergingBlankPages(const std::vector<Utf16Range>& ranges, std::string_view text);
  // Some scalar outside the invisible characters (white space, line breaks,
  // control and format characters, U+200B, U+FEFF).
  static bool hasVisibleCharacters(std::string_view text);

  // The page holding the offset: the first range that contains it; 0 before
  // the end of the last range, else the last page.
  static std::int64_t pageIndex(std::int64_t characterOffset, const std::vector<Utf16Range>& ranges);
};

} // namespace reader
