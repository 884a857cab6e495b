/*
 * Builds the home page's CSS as text for one colour scheme and registers the builder for a
 * display. homeCss joins a fixed block, whose colours are mostly @talvo_ names, with a formatted
 * block whose values are picked by testing for the dark scheme. The @ names are not defined in
 * this text, so the sheet depends on definitions made elsewhere. installHomeStyle passes on the
 * function itself, not a finished string, so the text can be made for whichever scheme is asked
 * for.
 */
#include "home/HomeStyle.h"

#include <fmt/format.h>

#include "palvik/PalvikStyle.h"

namespace {

std::string homeCss(palvik::ColorScheme scheme) {
  const bool dark = scheme == palvik::ColorScheme::dark;
  // This literal is appended as it stands, so its braces are single, while the block passed to
  // fmt::format must double each literal brace. The private rules here outrank the later formatted
  // ones by specificity, not by order: ".talvo-home-private .talvo-home-tile-title" has two
  // classes and beats the later one-class ".talvo-home-tile-title". Cutting a private selector
  // down to one class would let the later colour win.
  std::string css = R"css(
.talvo-home { background-color: @talvo_canvas; }
.talvo-home.talvo-home-private { background-color: @talvo_brandDeep; }
.talvo-home-brand { font-size: 23.94pt; font-weight: 500; color: @talvo_text; }
.talvo-home-private-badge { font-size: 9.75pt; font-weight: 600; color: @talvo_mutedText; }
.talvo-home-section-title { font-size: 16.5pt; font-weight: 900; color: @talvo_text; }
button.talvo-home-show-all { background: none; border: none; box-shadow: none; padding: 0 4px; min-height: 44px;
  font-size: 15px; font-weight: 600; color: @talvo_accent; }
button.talvo-home-tile { background: none; border: none; box-shadow: none; padding: 6px; border-radius: 10px;
  min-height: 0; min-width: 0; }
button.talvo-home-tile:hover { background-color: @talvo_control; }
button.talvo-home-tile:disabled { opacity: 0.5; }
.talvo-home-tile-title { font-size: 10.5pt; }
.talvo-home-tile-sponsored-title { font-weight: 500; }
.talvo-home-tile-sponsored { font-size: 8.25pt; }
.talvo-home-add-circle { background-color: rgb(231, 223, 236); border-radius: 30px; color: rgb(43, 23, 74); }
.talvo-home-add-label { font-size: 10.5pt; color: @talvo_text; }
.talvo-home-all { background-color: @talvo_canvas; }
.talvo-home-all-title { font-size: 18pt; font-weight: 900; color: @talvo_text; }
button.talvo-home-back { padding: 0; min-width: 56px; min-height: 56px; border-radius: 28px; border: none;
  color: @talvo_text; }
.talvo-home-action-panel { border-radius: 24px; padding: 12px;
  box-shadow: inset 0 0 0 1px @talvo_panelBorder, 0 12px 26px rgba(0, 0, 0, 0.18); }
button.talvo-home-action-row { border: none; box-shadow: none; background-image: none; border-radius: 18px;
  font-size: 12.75pt; font-weight: 700; color: @talvo_text; padding: 0; }
button.talvo-home-action-cancel { border: none; box-shadow: none; background: none; font-size: 12.75pt; font-weight: 700;
  color: @talvo_text; padding: 0; }
.talvo-home-editor-card { border-radius: 14px; box-shadow: 0 12px 26px rgba(0, 0, 0, 0.18); color: @talvo_text; }
.talvo-home-editor-heading { font-weight: 600; }
.talvo-home-field-label { font-weight: 600; color: @talvo_text; }
.talvo-home-error { color: @talvo_danger; }
.talvo-home-settings-card { background-color: @talvo_panel; border-radius: 14px;
  box-shadow: 0 0 20px rgba(0, 0, 0, 0.3); color: @talvo_text; }
.talvo-home-settings-title { font-weight: 600; }
.talvo-home-settings-default { font-family: monospace; color: @talvo_mutedText; }
entry.talvo-home-settings-field { font-family: monospace; }
/* The private home page is deep purple in both schemes: its texts are light in both. */
.talvo-home-private .talvo-home-brand, .talvo-home-private .talvo-home-section-title,
.talvo-home-private .talvo-home-add-label, .talvo-home-private .talvo-home-tile-title { color: rgb(240, 238, 248); }
.talvo-home-private .talvo-home-private-badge { color: rgb(196, 190, 222); }
.talvo-home-private button.talvo-home-show-all { color: rgb(166, 196, 255); }
.talvo-home-private .talvo-home-gradient, .talvo-home-private.talvo-home-gradient { background-image: none; }
)css";
  // Colours the appearance fixes rather than the palette.
  css += fmt::format(
      R"css(
.talvo-home-gradient {{ background-image: {}; }}
.talvo-home-tile-title {{ color: {}; }}
.talvo-home-tile-sponsored {{ color: {}; }}
button.talvo-home-back {{ background-color: {}; box-shadow: 0 6px 14px {}{}; }}
.talvo-home-action-panel {{ background-color: {}; }}
button.talvo-home-action-row {{ background-color: {}; }}
.talvo-home-editor-card {{ background-color: {}; }}
)css",
      // The clear end is white too: GTK blends the stops unpremultiplied, and "transparent" (clear black)
      // would draw a grey band.
      dark ? "none" : "linear-gradient(to bottom, rgba(255, 255, 255, 0.72) 0%, rgba(255, 255, 255, 0) 26%)",
      dark ? "rgb(153, 153, 153)" : "@talvo_text", dark ? "rgb(120, 120, 120)" : "@talvo_mutedText",
      dark ? "rgba(255, 255, 255, 0.14)" : "rgba(255, 255, 255, 0.9)",
      dark ? "rgba(0, 0, 0, 0.36)" : "rgba(0, 0, 0, 0.12)", dark ? ", inset 0 0 0 1px rgba(255, 255, 255, 0.08)" : "",
      dark ? "rgba(35, 35, 38, 0.96)" : "rgba(247, 247, 251, 0.96)",
      dark ? "rgba(255, 255, 255, 0.09)" : "rgba(233, 234, 236, 0.54)",
      dark ? "rgb(35, 35, 38)" : "rgb(247, 247, 251)");
  // The values above fill the placeholders by position, so a new rule needs its value at the same
  // place in the list. The back button uses two in a row: in dark they give "0 6px 14px rgba(0, 0,
  // 0, 0.36), inset 0 0 0 1px ...", in light the second is empty and one shadow remains. That is
  // why the dark value starts with its own comma.
  return css;
}

} // namespace

void installHomeStyle(const Glib::RefPtr<Gdk::Display>& display) {
  // Without a display there is nothing to attach a style to, and the default argument can be null
  // when none is open.
  if (!display) return;
  palvik::installStyle(display);
  palvik::installDisplayStyle("home", display, homeCss);
}
