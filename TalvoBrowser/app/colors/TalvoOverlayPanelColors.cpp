/*
 * Keeps two fixed colour sets, picks one by colour scheme and writes a set out as GTK CSS colour
 * definitions. day() and night() return references to statics built on first use, while
 * forScheme() returns a copy.
 */
#include "app/colors/TalvoOverlayPanelColors.h"

#include <fmt/format.h>

using palvik::Rgba;

namespace {
constexpr double partlyOpaque = 242.0 / 255.0;
}

const TalvoOverlayPanelColors& TalvoOverlayPanelColors::day() {
  // The values are matched to the fields by position, here and in night(), so a field added or
  // moved in the struct must change at the same place in both lists.
  static const TalvoOverlayPanelColors set{
      false,
      Rgba{247, 247, 251},
      Rgba{233, 234, 236},
      Rgba{203, 210, 220},
      Rgba{212, 214, 219},
      Rgba{13, 17, 23},
      Rgba{92, 101, 113},
      Rgba{45, 51, 64},
      Rgba{0, 96, 220},
      Rgba{255, 59, 79},
      Rgba{203, 210, 220},
      Rgba{255, 255, 255, partlyOpaque},
  };
  return set;
}

const TalvoOverlayPanelColors& TalvoOverlayPanelColors::night() {
  static const TalvoOverlayPanelColors set{
      true,
      // Opaque: the page under a sheet must not show through its texts.
      Rgba{27, 29, 32},
      Rgba{42, 45, 49},
      Rgba{69, 74, 82},
      Rgba{51, 54, 59},
      Rgba{230, 231, 234},
      Rgba{154, 159, 168},
      Rgba{230, 231, 234},
      Rgba{90, 160, 255},
      Rgba{255, 77, 94},
      Rgba{69, 74, 82},
      Rgba{42, 45, 49},
  };
  return set;
}

TalvoOverlayPanelColors TalvoOverlayPanelColors::forScheme(palvik::ColorScheme scheme) {
  return scheme == palvik::ColorScheme::dark ? night() : day();
}

std::string TalvoOverlayPanelColors::cssDefinitions(std::string_view prefix) const {
  // A new colour field needs an entry here, or style sheets cannot refer to it. With the prefix
  // "sheet", the first line defines sheet_panel and the last sheet_closeButton.
  const std::pair<const char*, const Rgba*> fields[] = {
      {"panel", &panel},
      {"control", &control},
      {"border", &border},
      {"panelBorder", &panelBorder},
      {"text", &text},
      {"muted", &muted},
      {"icon", &icon},
      {"accent", &accent},
      {"danger", &danger},
      {"switchOff", &switchOff},
      {"closeButton", &closeButton},
  };
  std::string out;
  for (const auto& [name, color] : fields) out += fmt::format("@define-color {}_{} {};\n", prefix, name, color->css());
  return out;
}
