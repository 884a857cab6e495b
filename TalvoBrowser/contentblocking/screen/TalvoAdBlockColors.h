#pragma once
// The ad-block screen's day and night colours. The values are exact decimal
// components, not steps of 1/255; only the night accent comes from the palette.
#include <string>

#include "palvik/Rgba.h"

// An sRGB colour with components from 0 to 1.
struct AdBlockColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  bool operator==(const AdBlockColor&) const = default;
  // "rgba(95.7%,96.1%,98%,1)", locale-free.
  std::string css() const;
};

struct TalvoAdBlockColors {
  bool isNight = false;
  AdBlockColor pageBackground;
  AdBlockColor card;
  AdBlockColor cardBorder;
  AdBlockColor dialog;
  AdBlockColor scrim;
  AdBlockColor title;
  AdBlockColor note;
  AdBlockColor editorText;
  AdBlockColor placeholder;
  AdBlockColor divider;
  AdBlockColor chevron;
  AdBlockColor blue;
  AdBlockColor danger;
  AdBlockColor disabled;
  AdBlockColor switchOff;
  AdBlockColor closeButton;
  AdBlockColor exampleBackground;
  AdBlockColor exampleText;

  bool operator==(const TalvoAdBlockColors&) const = default;

  static const TalvoAdBlockColors& day();
  static const TalvoAdBlockColors& night();
  // Dark gives the night set; any other scheme the day set.
  static const TalvoAdBlockColors& forScheme(palvik::ColorScheme scheme);

  // "@define-color <prefix>_<field> <value>;" for every colour.
  std::string cssDefinitions(const std::string& prefix) const;
};
