/*
 * Supplies what a generated cover needs: a look picked by number, a title cut down for display,
 * and sizes for two layouts. The looks are put together from fixed colours by rgb and style, and
 * forIndex maps a signed 64-bit number onto them. The order of the palette entries decides which
 * look a number gets, so moving an entry changes covers.
 */
#include "reader/bookshelf/covers/ReaderBookCoverStyle.h"

#include <algorithm>
#include <cstdlib>

#include "browser-model/UnicodeText.h"

namespace {

using Art = ReaderBookCoverStyle::Art;

constexpr reader::ReaderColor rgb(int r, int g, int b, double alpha = 1) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }
constexpr double glowOpacity = 0.24;
constexpr double artSoftOpacity = 0.22;
constexpr reader::ReaderColor titleInk = rgb(37, 29, 18);

// The alpha of glow is replaced by glowOpacity, and art is used twice: as given, and again at
// artSoftOpacity. The braces fill the struct by position, so they must follow its field order.
constexpr ReaderBookCoverStyle style(reader::ReaderColor a, reader::ReaderColor b, reader::ReaderColor c, reader::ReaderColor glow, reader::ReaderColor art,
                                     Art kind) {
  return {{a, b, c},
          {glow.red, glow.green, glow.blue, glowOpacity},
          titleInk,
          art,
          {art.red, art.green, art.blue, artSoftOpacity},
          kind};
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

const std::array<ReaderBookCoverStyle, 10>& ReaderBookCoverStyle::palette() {
  // A function-local static: built once, safely, on first use.
  static const std::array<ReaderBookCoverStyle, 10> styles = {{
      style(rgb(255, 240, 184), rgb(255, 248, 216), rgb(244, 220, 148), rgb(222, 160, 28), rgb(221, 160, 34), Art::toast),
      style(rgb(233, 223, 207), rgb(248, 241, 231), rgb(228, 208, 186), rgb(172, 103, 76), rgb(180, 111, 92), Art::cup),
      style(rgb(216, 239, 225), rgb(242, 247, 233), rgb(200, 223, 198), rgb(74, 143, 93), rgb(77, 154, 100), Art::leaf),
      style(rgb(255, 224, 213), rgb(255, 242, 232), rgb(244, 199, 184), rgb(220, 105, 88), rgb(223, 116, 100), Art::flower),
      style(rgb(220, 239, 255), rgb(240, 248, 255), rgb(189, 215, 237), rgb(67, 135, 193), rgb(76, 142, 196), Art::cloud),
      style(rgb(232, 226, 255), rgb(246, 241, 255), rgb(211, 197, 246), rgb(116, 91, 190), rgb(128, 101, 200), Art::moon),
      style(rgb(228, 234, 211), rgb(247, 245, 229), rgb(205, 217, 186), rgb(96, 125, 78), rgb(109, 139, 85), Art::mountain),
      style(rgb(247, 216, 223), rgb(255, 240, 241), rgb(233, 188, 197), rgb(173, 75, 98), rgb(183, 93, 114), Art::candle),
      style(rgb(217, 241, 239), rgb(239, 251, 251), rgb(185, 218, 216), rgb(60, 145, 144), rgb(62, 151, 151), Art::feather),
      style(rgb(240, 223, 189), rgb(251, 239, 216), rgb(223, 193, 139), rgb(151, 107, 42), rgb(173, 123, 46), Art::key),
  }};
  return styles;
}

// For -13, -(index + 1) is 12 and adding 1 after the cast gives 13, so the entry is 3, the flower.
// Negating the lowest integer directly would overflow.
const ReaderBookCoverStyle& ReaderBookCoverStyle::forIndex(std::int64_t index) {
  // The remainder is taken on the magnitude, so the lowest integer works too.
  const std::uint64_t magnitude =
      index < 0 ? static_cast<std::uint64_t>(-(index + 1)) + 1 : static_cast<std::uint64_t>(index);
  return palette()[magnitude % palette().size()];
}

std::string_view toRaw(ReaderBookCoverStyle::Art art) {
  switch (art) {
  case Art::candle: return "candle";
  case Art::cloud: return "cloud";
  case Art::cup: return "cup";
  case Art::feather: return "feather";
  case Art::flower: return "flower";
  case Art::key: return "key";
  case Art::leaf: return "leaf";
  case Art::moon: return "moon";
  case Art::mountain: return "mountain";
  case Art::toast: return "toast";
  }
  // Reached only by a value outside the enumeration.
  return "toast";
}

// "《A》 - B" is cut at the dash to "《A》" and then loses its brackets, giving "A". A title that
// starts with "作者：" is cut at 0, leaves nothing, and so comes back whole.
std::string readerBookCoverDisplayTitle(std::string_view title) {
  using ostrel::text::trimmingWhiteSpace;
  const std::string_view trimmed = trimmingWhiteSpace(title);
  static constexpr std::array<std::string_view, 5> separators = {" - ", " \u2014 ", " \u2013 ", "作者：", "作者:"};
  std::size_t cut = std::string_view::npos;
  // The earliest separator wins. find gives npos, the largest value, for an absent one, so with no
  // separator substr keeps the whole title.
  for (const auto separator : separators) cut = std::min(cut, trimmed.find(separator));
  std::string_view result = trimmingWhiteSpace(trimmed.substr(0, cut));
  static constexpr std::string_view open = "《", close = "》";
  // Each bracket is removed by itself: "《A - B》" has already lost its closing one to the cut, and
  // still becomes "A".
  if (startsWith(result, open)) result.remove_prefix(open.size());
  if (endsWith(result, close)) result.remove_suffix(close.size());
  result = trimmingWhiteSpace(result);
  return std::string(result.empty() ? trimmed : result);
}

ReaderBookCoverMetrics ReaderBookCoverMetrics::forLayout(bool usesWindowLayout, double width, double height) {
  // The values are positional. A 100 × 140 card gets side padding 10, top padding 35, an emblem of
  // 18 and emblem insets of 11.
  if (usesWindowLayout)
    return {7, windowTitleFontSize, 3, 4, 1.0, 0.10 * width, 0.25 * height, 18, 0.11 * width, 0.11 * width,
            {0, 0, 0, 0.13}, 8, 0};
  // The emblem grows with the card up to a cap: 28.8 at width 80, and 34 from a width of about
  // 94.4. The height plays no part here.
  return {10, 12, 0, 2, 0.78, 8, 24, std::min(0.36 * width, 34.0), 8, 9, {1, 1, 1, 0.34}, 12, 5};
}
