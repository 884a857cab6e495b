/*
 * Measures a chunk's text through a ReaderPageLook and cuts it into consecutive pages. Both
 * paginate overloads step from one page start to the next with pageEnd, which counts bytes of the
 * look's text; ranges count UTF-16 units, so lengths are converted at each cut. The overload with
 * a seam lays out the chunk joined to the following text, but ends its last range at the chunk's
 * own end and records the rest as a tail. pageLook rebuilds a look from a finished slice and the
 * table rows stored in it.
 */
#include "reader/layout/ReaderPagination.h"

#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>

#include "foundation/Utf16.h"
#include "reader/layout/ReaderInlineImageLayout.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

struct PageBox {
  int width = 1;
  double height = 1;
};

// Room for at least one line, whatever size the caller asks for.
PageBox clampedBox(const ReaderPageLook& look, ReaderSize size) {
  // An infinite or NaN size falls back to the minimum instead of giving an endless page. The width
  // is floored, so 320.7 becomes 320 and lines get no more room than the page has.
  const double width = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0;
  const double lineHeight = look.fontLineHeight();
  const double height = std::isfinite(size.height) ? std::max(size.height, lineHeight) : lineHeight;
  return {static_cast<int>(std::floor(width)), height};
}

// Index of the last paragraph starting at or before the byte; the paragraphs must be sorted by
// start. With starts 0, 10 and 25, byte 9 gives 0 and byte 10 gives 1. An empty list gives 0,
// which callers must still check against the size.
std::size_t paragraphHolding(const std::vector<ReaderPageLook::Paragraph>& paragraphs, std::size_t byte) {
  const auto after = std::upper_bound(paragraphs.begin(), paragraphs.end(), byte,
                                      [](std::size_t b, const ReaderPageLook::Paragraph& p) { return b < p.start; });
  return after == paragraphs.begin() ? 0 : static_cast<std::size_t>(after - paragraphs.begin() - 1);
}

// A page that ends before the blank lines between paragraphs takes them: the
// next page starts with its first line at the top, and a page's trailing
// breaks are never drawn.
std::size_t afterParagraphGap(std::string_view text, std::size_t end) {
  while (end < text.size() && (text[end] == '\n' || text[end] == '\r')) ++end;
  return end;
}

// Where the page that starts at byte `from` ends: after the last line whose
// bottom lies inside the page. Lines follow each other as in a text view: a
// paragraph takes its rounded layout height plus the line spacing below it.
std::size_t pageEnd(const ReaderPageLook& look, std::size_t from, PageBox box) {
  const auto& paragraphs = look.paragraphs();
  const int spacing = look.lineSpacingPixels();
  // Pixels from the page's top to the paragraph being placed.
  long top = 0;
  bool placedLine = false;
  for (std::size_t index = paragraphHolding(paragraphs, from); index < paragraphs.size(); ++index) {
    const auto& paragraph = paragraphs[index];
    // Only the first paragraph can begin in its middle, where the page before cut it; its layout
    // then holds just the rest of its lines.
    const std::size_t begin = std::max(from, paragraph.start);
    if (begin > paragraph.contentEnd) continue; // inside a CR LF pair: nothing to show
    const auto layout = look.paragraphLayout(index, begin, box.width);
    // Taken before this paragraph's lines set placedLine, so it tells whether earlier paragraphs
    // already have lines on this page.
    const bool placedAbove = placedLine;
    const int lineCount = pango_layout_get_line_count(layout.get());
    // Pango counts start_index from the start of the layout's own text, so `begin` turns it into a
    // byte of the whole text.
    const auto lineStart = [&](int line) {
      return begin + static_cast<std::size_t>(pango_layout_get_line_readonly(layout.get(), line)->start_index);
    };
    PangoLayoutIter* line = pango_layout_get_iter(layout.get());
    std::optional<std::size_t> end;
    int fitting = 0;
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(line, nullptr, &logical);
      // Pango measures in 1024ths of a pixel; PANGO_PIXELS rounds to whole ones before the sum.
      const long bottom = top + PANGO_PIXELS(logical.y + logical.height);
      if (static_cast<double>(bottom) > box.height) {
        if (placedLine) {
          // With none of this paragraph's lines fitting, the lines above belong to earlier
          // paragraphs, so it begins at its own start, `kept` is 0 and the page ends before it.
          const int kept = ReaderPagination::linesKeptOnPage(fitting, lineCount, begin == paragraph.start, placedAbove);
          end = kept > 0 ? lineStart(kept) : paragraph.start;
          break;
        }
        // Not even one line fits: the page takes this line alone.
        end = fitting + 1 < lineCount ? lineStart(fitting + 1) : paragraph.end;
        break;
      }
      placedLine = true;
      ++fitting;
    } while (pango_layout_iter_next_line(line));
    // Both breaks leave only the loop, so the iterator is freed before the return below as well.
    pango_layout_iter_free(line);
    if (end) return afterParagraphGap(look.text(), *end);
    PangoRectangle extents;
    pango_layout_get_extents(layout.get(), nullptr, &extents);
    // The spacing moves only what follows: after a 40 pixel paragraph with spacing 6 the next
    // starts 46 lower, while a last paragraph that just fits is not pushed off the page by it.
    top += PANGO_PIXELS(extents.height) + spacing;
  }
  return look.text().size();
}

// A negative offset is raised to 0 first, since the cast to an unsigned type would make it huge.
std::size_t byteOf(std::string_view text, std::int64_t offset) {
  return foundation::utf16OffsetToByte(text, static_cast<std::size_t>(std::max<std::int64_t>(offset, 0)));
}

// A range that ends before it starts gives an empty view; without the max, the unsigned
// subtraction would wrap.
std::string_view utf16Slice(std::string_view text, Utf16Range range) {
  const std::size_t from =
      foundation::utf16OffsetToByte(text, static_cast<std::size_t>(std::max<std::int64_t>(range.location, 0)));
  const std::size_t to =
      foundation::utf16OffsetToByte(text, static_cast<std::size_t>(std::max<std::int64_t>(range.end(), 0)));
  return text.substr(from, std::max(to, from) - from);
}

bool isInvisible(char32_t c) {
  if (text::isWhitespaceOrNewline(c)) return true;
  const auto type = g_unichar_type(static_cast<gunichar>(c));
  return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT; // U+200B and U+FEFF are format characters
}

} // namespace

// The text is laid out as starting a paragraph, which the start of a chunk is taken to be.
ReaderPageLook ReaderPagination::chunkLook(std::string_view text, const ReaderTextStyle& style,
                                           const std::vector<ReaderInlineImage>& inlineImages, ReaderSize pageSize) {
  ReaderPageLook look(std::string(text), style, true, style.firstLineIsTitle);
  look.attachImages(inlineImages, pageSize);
  look.arrangeTables(pageSize.width);
  return look;
}

ReaderPageLook ReaderPagination::pageLook(const ReaderPageSlice& page, const ReaderTextStyle& style,
                                          ReaderSize pageSize) {
  ReaderPageLook look(page.text, style, page.startsAtParagraphBoundary, page.firstLineIsTitle);
  look.attachImages(page.inlineImages, pageSize);
  look.arrangeTables(pageSize.width);
  // The stored rows come after arrangeTables, which sees only this page's part of a table, while
  // the rows were taken from the layout of the whole.
  look.useTableRows(page.tableRows);
  return look;
}

// Makes a single pageEnd step and folds no blank pages. A start at or past the end gives 0, the
// one case in which a caller's loop would not move on.
std::int64_t ReaderPagination::fittingLength(const ReaderPageLook& look, std::int64_t from, ReaderSize pageSize) {
  const std::string_view text = look.text();
  const std::size_t start =
      foundation::utf16OffsetToByte(text, static_cast<std::size_t>(std::max<std::int64_t>(from, 0)));
  if (start >= text.size()) return 0;
  const std::size_t end = pageEnd(look, start, clampedBox(look, pageSize));
  return static_cast<std::int64_t>(foundation::utf16Length(text.substr(start, end - start)));
}

// Consecutive by construction: each location is the sum of the lengths before it, and each start
// is the previous end in bytes.
std::vector<Utf16Range> ReaderPagination::pageRanges(const ReaderPageLook& look, ReaderSize pageSize) {
  const std::string_view text = look.text();
  const PageBox box = clampedBox(look, pageSize);
  std::vector<Utf16Range> ranges;
  std::size_t start = 0;
  std::int64_t location = 0;
  while (start < text.size()) {
    std::size_t end = pageEnd(look, start, box);
    // Should a cut not move forward, the rest becomes one page, so that the loop ends.
    if (end <= start) end = text.size();
    const auto length = static_cast<std::int64_t>(foundation::utf16Length(text.substr(start, end - start)));
    ranges.push_back({location, length});
    location += length;
    start = end;
  }
  return mergingBlankPages(ranges, text);
}

std::vector<ReaderPageSlice> ReaderPagination::paginate(std::string_view text, std::int64_t chunkIndex,
                                                        const ReaderTextStyle& style,
                                                        const std::vector<ReaderInlineImage>& inlineImages,
                                                        ReaderSize pageSize) {
  // An empty chunk would give no ranges, yet callers are promised at least one page.
  if (text.empty()) return {ReaderPageSlice{chunkIndex, {0, 0}, {}, {}, true, style.firstLineIsTitle}};
  const ReaderPageLook look = chunkLook(text, style, inlineImages, pageSize);
  std::vector<ReaderPageSlice> pages;
  for (const auto& range : pageRanges(look, pageSize)) {
    // The range counts UTF-16 units while tableRows takes bytes, hence byteOf. Only a page at
    // location 0 can hold the title line.
    pages.push_back(ReaderPageSlice{
        .chunkIndex = chunkIndex,
        .range = range,
        .text = std::string(utf16Slice(text, range)),
        .inlineImages = ReaderInlineImageLayout::images(range, text, inlineImages),
        .startsAtParagraphBoundary = startsAtParagraphBoundary(text, range.location),
        .firstLineIsTitle = range.location == 0 && style.firstLineIsTitle,
        .tableRows = look.tableRows(byteOf(text, range.location), byteOf(text, range.end())),
    });
  }
  return pages;
}

std::vector<ReaderPageSlice> ReaderPagination::paginate(std::string_view text, std::int64_t chunkIndex,
                                                        const ReaderTextStyle& style,
                                                        const std::vector<ReaderInlineImage>& inlineImages,
                                                        ReaderSize pageSize, const ReaderChunkSeam& seam) {
  // carriedIn comes from the caller, so it is held to the chunk's length before it serves as an
  // offset.
  const auto units = static_cast<std::int64_t>(foundation::utf16Length(text));
  const std::int64_t carried = std::clamp<std::int64_t>(seam.carriedIn, 0, units);
  const std::vector<ReaderInlineImage> noImages;
  const auto& followingImages = seam.followingImages ? *seam.followingImages : noImages;
  // Images pair with placeholders in order: a chunk with placeholders of no image keeps its pages to itself.
  const bool flows = !seam.following.empty() && ReaderInlineImageLayout::placeholderCount(text) == inlineImages.size();
  // With nothing carried in and nothing to flow on from, the chunk's pages depend on its own text
  // alone.
  if (carried == 0 && !flows) return paginate(text, chunkIndex, style, inlineImages, pageSize);
  // The previous chunk's last page already shows all of this one. It still gets one empty page at
  // its end, {120, 0} for a chunk of 120 units, so the result is not empty.
  if (carried >= units) {
    return {ReaderPageSlice{chunkIndex, {units, 0}, {}, {}, startsAtParagraphBoundary(text, units), false}};
  }

  std::string combined(text);
  std::vector<ReaderInlineImage> images = inlineImages;
  if (flows) {
    // Joined with no break between, so a paragraph cut at the chunk's end is measured as one with
    // its continuation. The images follow in the same order, as they pair with placeholders by
    // position.
    combined += seam.following;
    images.insert(images.end(), followingImages.begin(), followingImages.end());
  }
  const ReaderPageLook look = chunkLook(combined, style, images, pageSize);
  const PageBox box = clampedBox(look, pageSize);
  const std::size_t textEnd = text.size();
  // The chunk is the start of the combined text, so a byte found in `text` is the same byte in the
  // look.
  std::size_t start = foundation::utf16OffsetToByte(text, static_cast<std::size_t>(carried));
  std::int64_t location = carried;
  std::vector<ReaderPageSlice> pages;
  while (start < textEnd) {
    std::size_t end = pageEnd(look, start, box);
    if (end <= start) end = textEnd;
    std::size_t tail = 0;
    // Only the last page can get here. With a chunk of 1000 bytes and a page ending at 1090, the
    // tail is 90 and the end goes back to 1000, which also ends the loop.
    if (end > textEnd) {
      tail = end - textEnd;
      // The next chunk keeps what it shows: a tail that would take all of it is left out.
      if (!hasVisibleCharacters(seam.following.substr(tail))) tail = 0;
      end = textEnd;
    }
    const auto length = static_cast<std::int64_t>(foundation::utf16Length(text.substr(start, end - start)));
    const Utf16Range range{location, length};
    const std::string_view tailText = seam.following.substr(0, tail);
    ReaderPageSlice page{
        .chunkIndex = chunkIndex,
        .range = range,
        .text = std::string(text.substr(start, end - start)) + std::string(tailText),
        .inlineImages = ReaderInlineImageLayout::images(range, text, inlineImages),
        .startsAtParagraphBoundary = startsAtParagraphBoundary(text, location),
        .firstLineIsTitle = location == 0 && style.firstLineIsTitle,
        .tailLength = static_cast<std::int64_t>(foundation::utf16Length(tailText)),
        .tableRows = look.tableRows(start, end + tail),
    };
    if (page.tailLength > 0) {
      const auto tailImages = ReaderInlineImageLayout::images({0, page.tailLength}, seam.following, followingImages);
      // Ranges of the tail start at 0 of the next chunk, so its images are looked up there and
      // added after the page's own, matching the order of the placeholders in the page's text.
      page.inlineImages.insert(page.inlineImages.end(), tailImages.begin(), tailImages.end());
    }
    // A page of nothing visible folds into the one before it.
    if (!pages.empty() && !hasVisibleCharacters(page.text)) {
      auto& previous = pages.back();
      // Row offsets count bytes of their page's text, so they move by what the previous page
      // already holds: a row at 12 lands at 312 after 300 bytes. The size must be read before the
      // text is appended below.
      const auto shift = previous.text.size();
      for (auto row : page.tableRows) {
        row.byteOffset += shift;
        previous.tableRows.push_back(std::move(row));
      }
      previous.range.length = range.end() - previous.range.location;
      previous.text += page.text;
      previous.inlineImages.insert(previous.inlineImages.end(), page.inlineImages.begin(), page.inlineImages.end());
      // The previous page had no tail, since a page with one ends the loop, so this replaces a
      // zero.
      previous.tailLength = page.tailLength;
    } else {
      pages.push_back(std::move(page));
    }
    // Moves by the chunk's own units; the tail is not part of them.
    location += length;
    start = end;
  }
  return pages;
}

int ReaderPagination::linesKeptOnPage(int fitting, int lines, bool startsOnPage, bool holdsMoreAbove) {
  fitting = std::clamp(fitting, 0, lines);
  if (fitting == lines) return lines;
  // Two lines at the page's foot and two at the next page's head, where the paragraph has them.
  const int kept = lines - fitting == 1 ? fitting - 1 : fitting;
  // Of 5 lines with 4 fitting, 3 stay and 2 go on; of 6 with 3 fitting, all 3 stay. Of 3 with 2
  // fitting only 1 would be left, so the cases below decide.
  if (kept >= 2) return kept;
  // Too short to part: the paragraph goes whole to the next page, unless it is all the page holds.
  if (startsOnPage && holdsMoreAbove) return 0;
  // Those 2 of 3 lines both stay when the paragraph came from the page before or has nothing above
  // it, though a single line then goes on alone.
  return std::max(fitting, 1);
}

bool ReaderPagination::startsAtParagraphBoundary(std::string_view text, std::int64_t offset) {
  if (offset <= 0) return true;
  const auto units = static_cast<std::int64_t>(foundation::utf16Length(text));
  if (offset > units) return false;
  const std::size_t byte = foundation::utf16OffsetToByte(text, static_cast<std::size_t>(offset));
  // An offset between the two halves of a surrogate pair follows no break.
  if (static_cast<std::int64_t>(foundation::byteToUtf16Offset(text, byte)) != offset || byte == 0) return false;
  // One byte is enough to look at: in UTF-8, LF and CR are single bytes that do not occur inside a
  // longer character. An offset between CR and LF also counts as a boundary.
  return text[byte - 1] == '\n' || text[byte - 1] == '\r';
}

// Stops at the first visible character, so only blank text is read to its end. Empty text has
// none.
bool ReaderPagination::hasVisibleCharacters(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size())
    if (!isInvisible(text::nextCodePoint(text, i))) return true;
  return false;
}

// Blank ranges before the first visible one have nothing to fold into and are dropped, so the
// first page may start after 0. Blank {0, 5}, then {5, 100}, then blank {105, 3} become the single
// range {5, 103}.
std::vector<Utf16Range> ReaderPagination::mergingBlankPages(const std::vector<Utf16Range>& ranges,
                                                            std::string_view text) {
  std::vector<Utf16Range> merged;
  for (const auto& range : ranges) {
    if (hasVisibleCharacters(utf16Slice(text, range))) {
      merged.push_back(range);
    } else if (!merged.empty()) {
      merged.back().length = range.end() - merged.back().location;
    }
  }
  // Text with nothing visible at all becomes one page over its whole length.
  if (merged.empty() && !text.empty()) merged.push_back({0, static_cast<std::int64_t>(foundation::utf16Length(text))});
  return merged;
}

std::int64_t ReaderPagination::pageIndex(std::int64_t characterOffset, const std::vector<Utf16Range>& ranges) {
  if (ranges.empty()) return 0;
  const std::int64_t offset = std::max<std::int64_t>(characterOffset, 0);
  for (std::size_t i = 0; i < ranges.size(); ++i)
    if (ranges[i].contains(offset)) return static_cast<std::int64_t>(i);
  // With the ranges {5, 103} and {108, 50}, offset 2 lies in none and gives page 0, while 158, the
  // end of the last range, gives page 1.
  return offset < ranges.back().end() ? 0 : static_cast<std::int64_t>(ranges.size() - 1);
}

} // namespace reader
