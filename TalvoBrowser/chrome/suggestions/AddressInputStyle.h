#pragma once
// Sizes, insets and colours of the address input's list and bar.
#include <gtkmm.h>

#include "palvik/Rgba.h"

struct AddressInputLayout {
  // Font sizes in points at the default text size.
  double headerFontSize = 15;
  double suggestionFontSize = 15;
  double detailFontSize = 12;
  double cancelFontSize = 17;
  double monogramFontSize = 20;

  static constexpr int narrowLeadingInset = 38;
  static constexpr int narrowTrailingInset = 28;
  static constexpr int wideInset = 64;
  static constexpr int headerTopInset = 16;
  static constexpr int headerBottomInset = 14;
  static constexpr int searchRowVerticalInset = 9;
  static constexpr int localRowVerticalInset = 10;
  static constexpr int searchRowSpacing = 16;
  static constexpr int localRowSpacing = 18;
  static constexpr int searchIconSize = 34;
  static constexpr int forwardIconSize = 20;
  static constexpr int listBottomInset = 18;
  // Where the separator under a row starts, from the leading edge.
  static constexpr int narrowSearchSeparatorStart = 88;
  static constexpr int wideSearchSeparatorStart = 114;
  static constexpr int narrowLocalSeparatorStart = 102;
  static constexpr int wideLocalSeparatorStart = 128;

  static int leadingInset(bool isWide) { return isWide ? wideInset : narrowLeadingInset; }
  static int trailingInset(bool isWide) { return isWide ? wideInset : narrowTrailingInset; }
  static int searchSeparatorStart(bool isWide) {
    return isWide ? wideSearchSeparatorStart : narrowSearchSeparatorStart;
  }
  static int localSeparatorStart(bool isWide) { return isWide ? wideLocalSeparatorStart : narrowLocalSeparatorStart; }
};

struct AddressInputColors {
  static constexpr palvik::Rgba darkSheetBackground{7, 8, 9, 1};
  static constexpr palvik::Rgba lightSheetBackground{248, 248, 249, 1};
  static constexpr palvik::Rgba darkSectionHeaderBackground{16, 18, 20, 1};
  static constexpr palvik::Rgba lightSectionHeaderBackground{243, 244, 246, 1};
  static constexpr palvik::Rgba darkSeparator{43, 47, 51, 1};
  static constexpr palvik::Rgba lightSeparator{229, 231, 235, 1};
  static constexpr double darkCapsuleShadowOpacity = 0.3;
  static constexpr double lightCapsuleShadowOpacity = 0.16;

  // The palette's control colour in the dark scheme, white in the light one.
  static palvik::Rgba control(palvik::ColorScheme scheme);
};

// The list's and bar's style sheet, following the colour scheme.
void installAddressInputStyle(const Glib::RefPtr<Gdk::Display>& display);
