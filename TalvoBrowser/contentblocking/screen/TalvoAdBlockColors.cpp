/*
 * Holds the day and night colour tables and writes either one out as GTK CSS colour definitions.
 * Each table is built on the first call that asks for it and is then shared by reference for the
 * rest of the run. For CSS, each field is paired with its name, and its components become
 * percentages, so the decimals are not rounded to whole steps of 255.
 */
#include "contentblocking/screen/TalvoAdBlockColors.h"

#include <fmt/format.h>

#include <utility>

#include "palvik/TalvoPalette.h"

namespace {

AdBlockColor rgb(double red, double green, double blue) { return {red, green, blue, 1}; }
AdBlockColor white(double alpha) { return {1, 1, 1, alpha}; }
AdBlockColor black(double alpha) { return {0, 0, 0, alpha}; }

// The colour channels are scaled from 0–255 to 0–1, while alpha is passed on as it is.
AdBlockColor fromPalette(const palvik::Rgba& color) {
  return {color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha};
}

// 0.957 becomes "95.700" and then "95.7%". For 1 the text is "100.000": trimming stops at the
// point, which is then dropped, so "100%" keeps its own zeros.
std::string percent(double component) {
  // Three decimals of a percent keep every value of the table exact.
  std::string text = fmt::format("{:.3f}", component * 100);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text + "%";
}

} // namespace

std::string AdBlockColor::css() const {
  // fmt writes a decimal point whatever the user's locale, where a decimal comma would break the
  // CSS.
  return fmt::format("rgba({},{},{},{})", percent(red), percent(green), percent(blue), alpha);
}

// A field left out of this table would compile and become opaque black, the default of
// AdBlockColor.
const TalvoAdBlockColors& TalvoAdBlockColors::day() {
  static const TalvoAdBlockColors colors{
      .isNight = false,
      .pageBackground = rgb(0.957, 0.961, 0.98),
      .card = white(0.92),
      .cardBorder = rgb(0.88, 0.9, 0.94),
      .dialog = white(0.94),
      .scrim = black(0.24),
      .title = rgb(0.05, 0.067, 0.09),
      .note = rgb(0.38, 0.41, 0.47),
      .editorText = rgb(0.13, 0.15, 0.2),
      .placeholder = rgb(0.73, 0.75, 0.78),
      .divider = rgb(0.85, 0.87, 0.91),
      .chevron = rgb(0.39, 0.42, 0.47),
      .blue = rgb(0.08, 0.45, 1.0),
      .danger = rgb(0.91, 0.36, 0.25),
      .disabled = rgb(0.71, 0.73, 0.77),
      .switchOff = rgb(0.9, 0.91, 0.92),
      .closeButton = rgb(0.91, 0.92, 0.94),
      .exampleBackground = rgb(0.93, 0.95, 0.97),
      .exampleText = rgb(0.22, 0.25, 0.31),
  };
  return colors;
}

// Cards and dialogs are opaque here, unlike the translucent white of the day set.
const TalvoAdBlockColors& TalvoAdBlockColors::night() {
  static const TalvoAdBlockColors colors{
      .isNight = true,
      .pageBackground = rgb(0.063, 0.067, 0.078),
      .card = rgb(0.105, 0.11, 0.122),
      .cardBorder = rgb(0.2, 0.22, 0.25),
      .dialog = rgb(0.105, 0.11, 0.122),
      .scrim = black(0.58),
      .title = rgb(0.92, 0.93, 0.95),
      .note = rgb(0.55, 0.58, 0.63),
      .editorText = rgb(0.92, 0.93, 0.95),
      .placeholder = rgb(0.41, 0.43, 0.47),
      .divider = rgb(0.2, 0.22, 0.25),
      .chevron = rgb(0.55, 0.58, 0.63),
      .blue = fromPalette(TalvoPalette::accent.night),
      .danger = rgb(0.91, 0.36, 0.25),
      .disabled = rgb(0.38, 0.41, 0.45),
      .switchOff = rgb(0.23, 0.25, 0.28),
      .closeButton = rgb(0.17, 0.18, 0.2),
      .exampleBackground = rgb(0.16, 0.18, 0.19),
      .exampleText = rgb(0.78, 0.8, 0.82),
  };
  return colors;
}

const TalvoAdBlockColors& TalvoAdBlockColors::forScheme(palvik::ColorScheme scheme) {
  return scheme == palvik::ColorScheme::dark ? night() : day();
}

std::string TalvoAdBlockColors::cssDefinitions(const std::string& prefix) const {
  // This list is kept by hand: a colour added to the struct also needs an entry here, or style
  // rules cannot refer to it. With the prefix "x", the day scrim gives "@define-color x_scrim
  // rgba(0%,0%,0%,0.24);".
  const std::pair<const char*, const AdBlockColor*> fields[] = {
      {"pageBackground", &pageBackground},
      {"card", &card},
      {"cardBorder", &cardBorder},
      {"dialog", &dialog},
      {"scrim", &scrim},
      {"title", &title},
      {"note", &note},
      {"editorText", &editorText},
      {"placeholder", &placeholder},
      {"divider", &divider},
      {"chevron", &chevron},
      {"blue", &blue},
      {"danger", &danger},
      {"disabled", &disabled},
      {"switchOff", &switchOff},
      {"closeButton", &closeButton},
      {"exampleBackground", &exampleBackground},
      {"exampleText", &exampleText},
  };
  std::string css;
  for (const auto& [name, color] : fields) css += fmt::format("@define-color {}_{} {};\n", prefix, name, color->css());
  return css;
}
