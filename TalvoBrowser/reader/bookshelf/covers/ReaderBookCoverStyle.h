#pragma once
// The ten looks of a generated book cover (gradient stops, glow, title and
// emblem colours, emblem), chosen by an index the caller supplies, the title
// as a cover shows it, and the measures of the two cover layouts. Plain C++.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "reader/layout/ReaderTextStyle.h"

struct ReaderBookCoverStyle {
  enum class Art { candle, cloud, cup, feather, flower, key, leaf, moon, mountain, toast };

  std::array<reader::ReaderColor, 3> background;
  reader::ReaderColor glow;
  reader::ReaderColor text;
  reader::ReaderColor artColor;
  reader::ReaderColor artSoftColor;
  Art art = Art::toast;

  bool operator==(const ReaderBookCoverStyle&) const = default;

  static const std::array<ReaderBookCoverStyle, 10>& palette();
  // The entry at index mod 10; a negative index counts by its absolute value.
  static const ReaderBookCoverStyle& forIndex(std::int64_t index);
};

inline constexpr std::array<ReaderBookCoverStyle::Art, 10> allReaderBookCoverArts = {
    ReaderBookCoverStyle::Art::candle,  ReaderBookCoverStyle::Art::cloud,  ReaderBookCoverStyle::Art::cup,
    ReaderBookCoverStyle::Art::feather, ReaderBookCoverStyle::Art::flower, ReaderBookCoverStyle::Art::key,
    ReaderBookCoverStyle::Art::leaf,    ReaderBookCoverStyle::Art::moon,   ReaderBookCoverStyle::Art::mountain,
    ReaderBookCoverStyle::Art::toast,
};

std::string_view toRaw(ReaderBookCoverStyle::Art art);

// The stored title without an author part after a dash or "作者", without
// book-title brackets, trimmed; the trimmed title when nothing would be left.
std::string readerBookCoverDisplayTitle(std::string_view title);

// The measures of one cover layout for a card W × H.
struct ReaderBookCoverMetrics {
  double cornerRadius;
  double titleFontSize;
  double titleLineSpacing;
  int titleLineLimit;
  double titleMinimumScale;
  double titleHorizontalPadding;
  double titleTopPadding;
  double emblemSize;
  double emblemTrailingPadding;
  double emblemBottomPadding;
  reader::ReaderColor outline;
  double shadowRadius;
  double shadowOffsetY;

  // The window layout's title never shrinks: one face for every cover drawn that way.
  static constexpr double windowTitleFontSize = 7;

  static ReaderBookCoverMetrics forLayout(bool usesWindowLayout, double width, double height);
};

// Shared by both layouts.
struct ReaderBookCoverShape {
  static constexpr double glowCenterX = 0.77, glowCenterY = 0.82, glowRadiusOfWidth = 0.34;
  static constexpr double spineShadeOfWidth = 0.12, spineHighlightOfWidth = 0.09;
  static constexpr reader::ReaderColor spineShade{70 / 255.0, 55 / 255.0, 31 / 255.0, 0.09};
  static constexpr reader::ReaderColor shadow{53 / 255.0, 46 / 255.0, 26 / 255.0, 0.16};
};
