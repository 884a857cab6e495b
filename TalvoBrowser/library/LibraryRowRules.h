#pragma once
// The rules of one library row, apart from drawing: the swipe that reveals
// the delete button, the row's size caps, the shape of the delete button, and
// the tile's monogram and its colour.
#include <optional>
#include <string>
#include <string_view>

#include "palvik/Rgba.h"

enum class TalvoLibraryRowStyle { bookmark, folder, history };

struct LibrarySwipe {
  static constexpr double openOffset = -70;
  // Released at or beyond this, the row opens; else it closes.
  static constexpr double openThreshold = -31.5;
  static constexpr double minimumDragDistance = 12;
  static constexpr double settleSeconds = 0.18;
  // The delete button shows once the front has moved more than this.
  static constexpr double buttonShowsBelow = -1;

  // settled + drag within [-70, 0].
  static double currentOffset(double settled, double drag);
  // The drag offset while the finger moves: the width when the move is more
  // horizontal than vertical, else the previous drag offset; nothing moves
  // without a delete action.
  static double dragOffset(double width, double height, double previous, bool canDelete);
  // Where the row comes to rest on release; none: it stays where it was settled.
  static std::optional<double> releasedOffset(double settled, double width, double height, bool canDelete);
};

struct LibraryRowMetrics {
  static constexpr double bookmarkRowHeight = 66;
  static constexpr double historyRowHeight = 60;
  static constexpr double bookmarkRowHeightCap = 118;
  static constexpr double historyRowHeightCap = 108;
  static constexpr double titleSize = 17;
  static constexpr double titleSizeCap = 34;
  static constexpr double addressSize = 14;
  static constexpr double addressSizeCap = 28;
  static constexpr double tileSize = 46;
  static constexpr double tileCornerRadius = 14;
  static constexpr double tileSpacing = 16;
  static constexpr double lineSpacing = 3;
  static constexpr double verticalPadding = 8;

  // textScale: the user's text scale (1 = standard).
  static double rowHeight(TalvoLibraryRowStyle style, double textScale);
  static double titleFontSize(double textScale);
  static double addressFontSize(double textScale);
};

struct LibraryDeleteButtonShape {
  double iconSize;
  double width;
  double height;
  double cornerRadius;

  static LibraryDeleteButtonShape forStyle(TalvoLibraryRowStyle style);
  static constexpr palvik::Rgba fill{255, 59, 59, 1};
  bool operator==(const LibraryDeleteButtonShape&) const = default;
};

struct LibraryMonogram {
  static constexpr double fewCharactersFontSize = 22;
  static constexpr double manyCharactersFontSize = 14;
  static constexpr double minimumScale = 0.7;
  static constexpr double inset = 4;
  static constexpr palvik::Rgba baiduColor{57, 119, 255, 1};
  static constexpr palvik::Rgba redditColor{255, 69, 0, 1};

  // The fixed words for a few sites, else the title's first character
  // (two when it is not ASCII), upper-cased the same in every locale.
  static std::string monogram(std::string_view title, std::string_view address);
  // A fixed colour for a few sites' addresses; none: the palette's text colour.
  static std::optional<palvik::Rgba> color(std::string_view address);
  // 22 points for fewer than three characters, else 14.
  static double fontSize(std::string_view monogram);
  // User-perceived characters (grapheme clusters).
  static std::size_t characterCount(std::string_view text);
};
