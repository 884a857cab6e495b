#pragma once
// The maker's named colours, each with a day and a night value. Views use them
// through GTK CSS: every colour is defined as "@talvo_<name>" for the current
// colour scheme (see PalvikStyle.h), and as the classes "talvo-fg-<name>"
// (foreground) and "talvo-bg-<name>" (background).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palvik/Rgba.h"

// A complete set of colours a view can take: the day or night scheme, or the
// private-browsing look (the night values on the maker's deep colour).
enum class PaletteLook { day, night, privateBrowsing };

struct PaletteColor {
  const char* name; // "text", "mutedText", ...
  palvik::Rgba day;
  palvik::Rgba night;
  std::optional<palvik::Rgba> privateBrowsing{}; // absent: the night value

  palvik::Rgba resolved(palvik::ColorScheme scheme) const {
    return scheme == palvik::ColorScheme::dark ? night : day;
  }
  palvik::Rgba resolved(PaletteLook look) const {
    switch (look) {
    case PaletteLook::day: return day;
    case PaletteLook::night: return night;
    case PaletteLook::privateBrowsing: return privateBrowsing.value_or(night);
    }
    return day;
  }
  // "talvo_mutedText": the name of the CSS colour definition.
  std::string cssName() const;
  // "@talvo_mutedText": a reference usable in any CSS colour value.
  std::string cssReference() const { return "@" + cssName(); }
  // "talvo-fg-mutedText" / "talvo-bg-mutedText".
  std::string foregroundClass() const;
  std::string backgroundClass() const;
};

struct TalvoPalette {
  static const PaletteColor text;          // primary text and icons
  static const PaletteColor mutedText;     // secondary text
  static const PaletteColor control;       // fill of buttons and fields
  static const PaletteColor controlBorder; // outline of buttons and fields
  static const PaletteColor panel;         // fill of panels and sheets
  static const PaletteColor panelBorder;   // outline of panels, dividers
  static const PaletteColor accent;        // selection, primary actions
  static const PaletteColor canvas;        // page-like backgrounds
  static const PaletteColor danger;        // destructive actions, errors
  static const PaletteColor chrome;        // toolbars
  static const PaletteColor brand;         // the maker's colour
  static const PaletteColor brandDeep;     // private browsing backgrounds
  static const PaletteColor addressBorder; // outline of the address field
  static const PaletteColor accentFill;    // fill under white text (primary buttons)
  static const PaletteColor dangerFill;    // fill under white text (destructive buttons)

  static const std::vector<const PaletteColor*>& all();

  // "@define-color talvo_<name> <value>;" for every colour, plus the
  // foreground and background classes.
  static std::string css(palvik::ColorScheme scheme);

  // The foreground and background classes of every colour, with the look's
  // literal values, for widgets inside (or carrying) the scope class: a view
  // that keeps its own look whatever the desktop's scheme (a private toolbar).
  static std::string scopedCss(PaletteLook look, std::string_view scopeClass);

  // The look for a colour scheme.
  static PaletteLook look(palvik::ColorScheme scheme) {
    return scheme == palvik::ColorScheme::dark ? PaletteLook::night : PaletteLook::day;
  }
};
