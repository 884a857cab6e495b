/*
 * Works out the numbers and short texts a library row needs, without touching a widget. The swipe
 * functions turn a drag into an offset between open and closed, the metrics scale sizes up to a
 * cap, and the monogram functions pick a tile's text, colour and font size. Nothing is remembered
 * between calls, so the caller keeps the settled and previous offsets and passes them in.
 */
#include "library/LibraryRowRules.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "library/LibraryLists.h"

namespace {

// The text's first `count` grapheme clusters.
icu::UnicodeString leadingCharacters(const icu::UnicodeString& text, std::size_t count) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator, UTF-16 units stand in for characters.
  if (U_FAILURE(status)) return icu::UnicodeString(text, 0, std::min<int32_t>(text.length(), static_cast<int32_t>(count)));
  characters->setText(text);
  int32_t end = characters->first();
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t next = characters->next();
    // A text shorter than count is returned whole, because end stays at the last boundary found.
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  return icu::UnicodeString(text, 0, end);
}

} // namespace

// From -70 a drag of 30 gives -40, and a drag of 100 stops at 0.
double LibrarySwipe::currentOffset(double settled, double drag) { return std::clamp(settled + drag, openOffset, 0.0); }

double LibrarySwipe::dragOffset(double width, double height, double previous, bool canDelete) {
  if (!canDelete) return 0;
  return std::abs(height) < std::abs(width) ? width : previous;
}

std::optional<double> LibrarySwipe::releasedOffset(double settled, double width, double height, bool canDelete) {
  // An exactly diagonal move does not count as horizontal, so the row stays settled as it was.
  if (!canDelete || !(std::abs(height) < std::abs(width))) return std::nullopt;
  // From 0 a width of -40 passes the threshold and opens to -70. From -70 a width of 50 gives -20,
  // which closes the row.
  const double released = std::clamp(settled + width, openOffset, 0.0);
  return released <= openThreshold ? openOffset : 0.0;
}

double LibraryRowMetrics::rowHeight(TalvoLibraryRowStyle style, double textScale) {
  // At scale 2 a history row would be 120 high and is held at 108. Folder rows take the bookmark
  // sizes below.
  if (style == TalvoLibraryRowStyle::history) return std::min(historyRowHeight * textScale, historyRowHeightCap);
  return std::min(bookmarkRowHeight * textScale, bookmarkRowHeightCap);
}

double LibraryRowMetrics::titleFontSize(double textScale) { return std::min(titleSize * textScale, titleSizeCap); }

double LibraryRowMetrics::addressFontSize(double textScale) {
  return std::min(addressSize * textScale, addressSizeCap);
}

LibraryDeleteButtonShape LibraryDeleteButtonShape::forStyle(TalvoLibraryRowStyle style) {
  if (style == TalvoLibraryRowStyle::bookmark) return {25, 62, 54, 18};
  // A radius of half the 56-point side makes this button a circle. Folder rows get it as well as
  // history rows.
  return {22, 56, 56, 28};
}

std::string LibraryMonogram::monogram(std::string_view title, std::string_view address) {
  std::string key(title);
  // The space stops a site word from forming across the end of the title and the start of the
  // address.
  key += ' ';
  key += address;
  if (caseInsensitiveContains(key, "talvo")) return "Velmar";
  if (caseInsensitiveContains(key, "baidu")) return "du";
  if (caseInsensitiveContains(key, "reddit")) return "r";
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(title.data(), static_cast<int32_t>(title.size())));
  // A first byte below 0x80 is a whole ASCII character: "news" gives "N", while a title in
  // Japanese gives two characters. An empty title gives an empty monogram.
  const bool asciiFirst = !title.empty() && static_cast<unsigned char>(title.front()) < 0x80;
  auto leading = leadingCharacters(text, asciiFirst ? 1 : 2);
  // Upper-casing comes after the cut and may lengthen the text: "ßa" becomes "SSA", which fontSize
  // then treats as three characters.
  leading.toUpper(icu::Locale::getRoot());
  std::string result;
  leading.toUTF8String(result);
  return result;
}

std::optional<palvik::Rgba> LibraryMonogram::color(std::string_view address) {
  // Only the address counts here, so a title that mentions a site can change the monogram's word
  // but not its colour.
  if (caseInsensitiveContains(address, "baidu")) return baiduColor;
  if (caseInsensitiveContains(address, "reddit")) return redditColor;
  return std::nullopt;
}

double LibraryMonogram::fontSize(std::string_view monogram) {
  return characterCount(monogram) < 3 ? fewCharactersFontSize : manyCharactersFontSize;
}

std::size_t LibraryMonogram::characterCount(std::string_view text) {
  const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // The fallback counts code points, so a letter with a combining accent counts as two.
  if (U_FAILURE(status)) return static_cast<std::size_t>(unicode.countChar32());
  characters->setText(unicode);
  std::size_t count = 0;
  characters->first();
  while (characters->next() != icu::BreakIterator::DONE) ++count;
  return count;
}
