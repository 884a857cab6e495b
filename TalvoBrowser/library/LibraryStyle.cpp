/*
 * Builds the library's CSS for a given colour scheme and registers it for the default display.
 * What is registered is the building function and not a finished text, so the same code serves
 * whichever scheme it is called with. Colours come from the palette, while row font sizes and
 * delete button radii come from the row rules, which keeps one source for those numbers.
 */
#include "library/LibraryStyle.h"

#include <fmt/format.h>

#include "app/compat/TextSize.h"
#include "library/LibraryRowRules.h"
#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

namespace {

std::string libraryCss(palvik::ColorScheme scheme) {
  // Read on each build, so the text carries the scale of that moment. Only the row title and
  // address use it: at 1.5 they become 25.5px and 21px, and at 2.5 the title stops at its cap of
  // 34px.
  const double scale = currentTextScale();
  const auto color = [scheme](const PaletteColor& c) { return c.resolved(scheme).css(); };
  const auto bookmarkShape = LibraryDeleteButtonShape::forStyle(TalvoLibraryRowStyle::bookmark);
  // The history shape also serves folder rows, as forStyle gives both the same one.
  const auto otherShape = LibraryDeleteButtonShape::forStyle(TalvoLibraryRowStyle::history);
  // Doubled braces come out as literal CSS braces, and single ones name an argument from the list
  // below, so a new name needs its own fmt::arg. The delete rule sets the general radius of 28px;
  // the rule with the extra bookmark class is more specific and so wins with 18px.
  return fmt::format(
      ".talvo-library-panel {{ background-color: {canvas}; }}\n"
      ".talvo-library-title {{ color: {text}; font-size: 20px; font-weight: 600; }}\n"
      ".talvo-library-search {{ background-color: {control}; border-radius: 16px; padding: 0 18px; }}\n"
      ".talvo-library-search entry, .talvo-library-search text {{ background: none; border: none; box-shadow: none; "
      "outline: none; color: {text}; font-size: 17px; min-height: 32px; padding: 0; }}\n"
      ".talvo-library-muted {{ color: {muted}; }}\n"
      ".talvo-library-empty {{ color: {muted}; font-size: 17px; }}\n"
      ".talvo-library-day {{ color: {muted}; font-size: 20px; font-weight: bold; padding-bottom: 2px; }}\n"
      ".talvo-library-list, .talvo-library-list > row, .talvo-library-list > row:hover, "
      ".talvo-library-list > row:selected {{ background: none; padding: 0; }}\n"
      ".talvo-library-row-front {{ background-color: {panel}; }}\n"
      ".talvo-library-row-open, .talvo-library-tile {{ background: none; border: none; box-shadow: none; "
      "border-radius: 0; padding: 0; min-width: 0; min-height: 0; outline-offset: -2px; }}\n"
      ".talvo-library-row-title {{ color: {text}; font-size: {titleSize}px; font-weight: 600; }}\n"
      ".talvo-library-row-address {{ color: {muted}; font-size: {addressSize}px; }}\n"
      ".talvo-library-delete {{ background: {deleteFill}; color: white; border: none; box-shadow: none; padding: 0; "
      "min-width: 0; min-height: 0; border-radius: {otherRadius}px; }}\n"
      ".talvo-library-delete.bookmark {{ border-radius: {bookmarkRadius}px; }}\n"
      ".talvo-library-card {{ background-color: {panel}; border-radius: 18px; padding: 18px; "
      "box-shadow: 0 4px 20px rgba(0,0,0,0.28); }}\n"
      ".talvo-library-card-title {{ color: {text}; font-size: 17px; font-weight: 600; }}\n",
      fmt::arg("canvas", color(TalvoPalette::canvas)), fmt::arg("text", color(TalvoPalette::text)),
      fmt::arg("muted", color(TalvoPalette::mutedText)), fmt::arg("control", color(TalvoPalette::control)),
      fmt::arg("panel", color(TalvoPalette::panel)),
      fmt::arg("titleSize", LibraryRowMetrics::titleFontSize(scale)),
      fmt::arg("addressSize", LibraryRowMetrics::addressFontSize(scale)),
      fmt::arg("deleteFill", LibraryDeleteButtonShape::fill.css()),
      fmt::arg("otherRadius", otherShape.cornerRadius), fmt::arg("bookmarkRadius", bookmarkShape.cornerRadius));
}

} // namespace

void installLibraryStyle() {
  auto display = Gdk::Display::get_default();
  // With no default display there is nothing to attach a style to, so the call does nothing and a
  // later call is needed once a display exists.
  if (!display) return;
  palvik::installStyle(display);
  palvik::installDisplayStyle("library", display, std::function<std::string(palvik::ColorScheme)>(libraryCss));
}
