/*
 * Holds the colour table and writes it out as CSS. Both writers walk the list from all(): css()
 * defines named colours and classes that refer to them, so the classes follow whichever scheme is
 * loaded, while scopedCss() puts literal values in its rules, which makes them independent of
 * those definitions. The name functions of PaletteColor give the writers and the code that sets
 * classes the same spelling.
 */
#include "palvik/TalvoPalette.h"

#include <fmt/format.h>

using palvik::Rgba;

// The values run day, night, private browsing. With nullopt the private look falls back to night,
// so this text stays at 232,234,237 there.
const PaletteColor TalvoPalette::text{"text", Rgba{23, 28, 36}, Rgba{232, 234, 237}, std::nullopt};
const PaletteColor TalvoPalette::mutedText{"mutedText", Rgba{92, 101, 113}, Rgba{156, 162, 171}, Rgba{184, 178, 214}};
const PaletteColor TalvoPalette::control{"control", Rgba{240, 242, 245}, Rgba{44, 48, 54}, Rgba{58, 50, 96}};
const PaletteColor TalvoPalette::controlBorder{"controlBorder", Rgba{210, 215, 222}, Rgba{70, 76, 85}, std::nullopt};
const PaletteColor TalvoPalette::panel{"panel", Rgba{255, 255, 255}, Rgba{30, 33, 37}, std::nullopt};
const PaletteColor TalvoPalette::panelBorder{"panelBorder", Rgba{220, 223, 228}, Rgba{55, 59, 65}, Rgba{78, 68, 128}};
const PaletteColor TalvoPalette::accent{"accent", Rgba{30, 100, 220}, Rgba{110, 165, 255}, Rgba{168, 150, 255}};
// At night accent brightens to 110,165,255, but this fill stays at 36,102,214 so that white text
// on it remains readable.
const PaletteColor TalvoPalette::accentFill{"accentFill", Rgba{30, 100, 220}, Rgba{36, 102, 214}, std::nullopt};
const PaletteColor TalvoPalette::dangerFill{"dangerFill", Rgba{196, 36, 44}, Rgba{196, 36, 44}, std::nullopt};
const PaletteColor TalvoPalette::canvas{"canvas", Rgba{246, 247, 249}, Rgba{20, 22, 25}, std::nullopt};
const PaletteColor TalvoPalette::danger{"danger", Rgba{214, 48, 49}, Rgba{255, 92, 92}, std::nullopt};
const PaletteColor TalvoPalette::chrome{"chrome", Rgba{250, 250, 252}, Rgba{34, 37, 41}, Rgba{36, 31, 64}};
const PaletteColor TalvoPalette::brand{"brand", Rgba{45, 98, 214}, Rgba{88, 140, 255}, std::nullopt};
const PaletteColor TalvoPalette::brandDeep{"brandDeep", Rgba{36, 31, 64}, Rgba{26, 22, 48}, std::nullopt};
const PaletteColor TalvoPalette::addressBorder{"addressBorder", Rgba{200, 206, 214}, Rgba{74, 80, 90}, Rgba{96, 84, 150}};

std::string PaletteColor::cssName() const { return fmt::format("talvo_{}", name); }
std::string PaletteColor::foregroundClass() const { return fmt::format("talvo-fg-{}", name); }
std::string PaletteColor::backgroundClass() const { return fmt::format("talvo-bg-{}", name); }

const std::vector<const PaletteColor*>& TalvoPalette::all() {
  // A new colour must be added here as well: one left out gets no definition and no classes, and
  // AccessibleIconButtonStyle::apply() would not remove its class from a button.
  static const std::vector<const PaletteColor*> list{&text,   &mutedText, &control, &controlBorder, &panel,
                                                     &panelBorder, &accent, &canvas, &danger,       &chrome,
                                                     &brand,  &brandDeep, &addressBorder, &accentFill, &dangerFill};
  return list;
}

std::string TalvoPalette::css(palvik::ColorScheme scheme) {
  std::string out;
  for (const auto* color : all()) {
    // For accent in the light scheme this writes "@define-color talvo_accent rgba(30,100,220,1);".
    out += fmt::format("@define-color {} {};\n", color->cssName(), color->resolved(scheme).css());
  }
  for (const auto* color : all()) {
    out += fmt::format(".{} {{ color: {}; }}\n", color->foregroundClass(), color->cssReference());
    out += fmt::format(".{} {{ background-color: {}; }}\n", color->backgroundClass(), color->cssReference());
  }
  return out;
}

std::string TalvoPalette::scopedCss(PaletteLook look, std::string_view scopeClass) {
  std::string out;
  for (const auto* color : all()) {
    const std::string value = color->resolved(look).css();
    for (const auto& [cls, property] : {std::pair{color->foregroundClass(), "color"},
                                        std::pair{color->backgroundClass(), "background-color"}}) {
      // With the scope "x", accent gives the selectors ".x .talvo-fg-accent" for widgets inside
      // the scope and ".x.talvo-fg-accent" for the scope widget itself. Two classes are more
      // specific than the single one in css(), so these rules win at equal provider priority.
      out += fmt::format(".{0} .{1}, .{0}.{1} {{ {2}: {3}; }}\n", scopeClass, cls, property, value);
    }
  }
  return out;
}
