#pragma once
// The text attributes of a page, shared by pagination and by the view that
// draws the page. Sizes are GTK logical pixels.
#include <string>

namespace reader {

struct ReaderColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  // An opaque colour from 0...255 components.
  static constexpr ReaderColor rgb255(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }
  bool operator==(const ReaderColor&) const = default;
};

struct ReaderFont {
  std::string family; // a fontconfig family name
  double pixelSize = 0;

  bool operator==(const ReaderFont&) const = default;
};

struct ReaderTextStyle {
  ReaderFont font;
  ReaderColor foreground;
  double letterSpacing = 0; // extra space after each character
  double lineSpacing = 0;   // extra space below each line
  bool firstLineIsTitle = false;

  bool operator==(const ReaderTextStyle&) const = default;
};

} // namespace reader
