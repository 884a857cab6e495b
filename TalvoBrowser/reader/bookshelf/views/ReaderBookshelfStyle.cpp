/*
 * Builds the bookshelf's CSS from a fixed part, whose colours are named ones that GTK looks up,
 * and a part filled in with literal colours for the dark or light scheme. The installer registers
 * the building function rather than finished text, so the sheet can be built again for another
 * scheme. Colours needed by drawing code, which CSS does not reach, come from a separate lookup by
 * scheme.
 */
#include "reader/bookshelf/views/ReaderBookshelfStyle.h"

#include <fmt/format.h>

#include "palvik/PalvikStyle.h"

namespace {

std::string bookshelfCss(palvik::ColorScheme scheme) {
  const bool dark = scheme == palvik::ColorScheme::dark;
  // Plain text that never goes through fmt, so its braces are single. The @talvo_ colours are not
  // defined here and must come from another sheet on the same display.
  std::string css = R"css(
.reader-bookshelf { background-color: @talvo_canvas; }
.reader-bookshelf scrolledwindow, .reader-bookshelf viewport { background: none; }
.reader-bookshelf-heading { font-size: 18pt; font-weight: 900; }
button.reader-bookshelf-back { padding: 0; min-width: 36px; min-height: 36px; border-radius: 18px; border: none; }
button.reader-bookshelf-card, button.reader-bookshelf-add, button.home-bookshelf-tile, button.home-bookshelf-add {
  background: none; border: none; box-shadow: none; padding: 0; min-width: 0; min-height: 0; border-radius: 10px; }
button.reader-bookshelf-card:focus-visible, button.reader-bookshelf-add:focus-visible,
button.home-bookshelf-tile:focus-visible, button.home-bookshelf-add:focus-visible {
  outline: 2px solid @talvo_accent; outline-offset: 2px; }
.reader-bookshelf-title { font-size: 9.75pt; font-weight: 600; }
.home-bookshelf { background-color: @talvo_panel; border-radius: 18px 18px 0 0;
  box-shadow: 0 9px 21px rgba(0, 0, 0, 0.12); padding: 16px 14px 20px 14px; }
.home-bookshelf-title { font-size: 18.75pt; font-weight: 900; color: @talvo_text; }
button.home-bookshelf-show-all { background: none; border: none; box-shadow: none; padding: 0 4px; min-height: 44px;
  font-size: 11.25pt; font-weight: 600; color: @talvo_accent; }
.home-bookshelf-label { font-size: 10.5pt; color: @talvo_text; }
.home-bookshelf-empty { font-size: 10.5pt; color: @talvo_mutedText; }
.home-bookshelf-add-face { background-color: @talvo_control; border-radius: 10px; color: @talvo_text; }
)css";
  // fmt reads braces as placeholders, so the CSS ones are doubled. The arguments fill the
  // placeholders in order: page gradient, heading colour, title colour, then the back button's
  // background, icon colour and shadow.
  css += fmt::format(
      R"css(
.reader-bookshelf {{ background-image: {}; }}
.reader-bookshelf-heading {{ color: {}; }}
.reader-bookshelf-title {{ color: {}; }}
button.reader-bookshelf-back {{ background-color: {}; color: {}; box-shadow: 0 6px 14px {}; }}
)css",
      dark ? "none" : "linear-gradient(to bottom, rgba(255, 255, 255, 0.72), rgba(255, 255, 255, 0) 220px)",
      dark ? "rgb(221, 221, 221)" : "rgb(5, 7, 10)", dark ? "rgb(153, 153, 153)" : "rgb(5, 7, 10)",
      dark ? "rgba(255, 255, 255, 0.14)" : "rgba(255, 255, 255, 0.9)", dark ? "rgb(230, 231, 234)" : "rgb(17, 17, 17)",
      dark ? "rgba(0, 0, 0, 0.36)" : "rgba(0, 0, 0, 0.12)");
  return css;
}

} // namespace

void installReaderBookshelfStyle(const Glib::RefPtr<Gdk::Display>& display) {
  // The default display is null when none is open, and there is nothing to style then.
  if (!display) return;
  palvik::installStyle(display);
  palvik::installDisplayStyle("reader-bookshelf", display, bookshelfCss);
}

ReaderBookshelfColors ReaderBookshelfColors::forScheme(palvik::ColorScheme scheme) {
  if (scheme == palvik::ColorScheme::dark)
    return {reader::ReaderColor::rgb255(32, 28, 38), reader::ReaderColor::rgb255(211, 200, 232)};
  return {reader::ReaderColor::rgb255(241, 237, 246), reader::ReaderColor::rgb255(43, 23, 74)};
}
