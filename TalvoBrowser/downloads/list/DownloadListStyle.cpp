/*
 * Builds the CSS text for the downloads list and the new-download sheet and registers it for the
 * default display. The builder is handed over as a function of the colour scheme, not as finished
 * text, so the same rules can be produced for light and for dark.
 */
#include "downloads/list/DownloadListStyle.h"

#include <fmt/format.h>

#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

namespace {

// The new-download sheet dims what lies under it: grey in light, black in dark.
constexpr const char* lightDimming = "rgb(209,214,219)";
// The dark value carries its own alpha: at 0.56, 44% of what lies underneath still shows. The
// light one is a solid colour.
constexpr const char* darkDimming = "rgba(0,0,0,0.56)";

std::string downloadListCss(palvik::ColorScheme scheme) {
  // Captures the scheme, so the palette colours within one sheet are all resolved for the same
  // one.
  const auto color = [scheme](const PaletteColor& c) { return c.resolved(scheme).css(); };
  // Doubled braces are fmt's escape for literal CSS braces, and single ones name an argument
  // below: "{{ color: {muted}; }}" comes out as "{ color: ...; }" with the resolved colour filled
  // in. A new rule needs its braces doubled, or fmt reads them as an argument.
  return fmt::format(
      ".talvo-downloads-empty {{ color: {muted}; font-size: 17px; }}\n"
      ".talvo-downloads-list, .talvo-downloads-list > row, .talvo-downloads-list > row:hover, "
      ".talvo-downloads-list > row:selected {{ background: none; padding: 0; }}\n"
      ".talvo-downloads-icon {{ color: {muted}; }}\n"
      ".talvo-downloads-name {{ color: {text}; font-weight: 600; }}\n"
      ".talvo-downloads-caption {{ color: {muted}; font-size: 12px; }}\n"
      ".talvo-downloads-badge {{ background-color: {panel}; border-radius: 20px; padding: 24px; "
      "box-shadow: 0 4px 20px rgba(0,0,0,0.28); color: {text}; }}\n"
      ".talvo-newdownload-dim {{ background-color: {dim}; }}\n"
      ".talvo-newdownload-card {{ background-color: {panel}; border-radius: 16px; "
      "box-shadow: 0 0 20px rgba(0,0,0,0.18); }}\n"
      ".talvo-newdownload-title {{ color: {text}; font-size: 22px; font-weight: bold; }}\n"
      ".talvo-newdownload-label {{ color: {text}; font-size: 16px; font-weight: 600; }}\n"
      ".talvo-newdownload-field {{ background-color: {control}; color: {text}; font-size: 15px; min-height: 42px; "
      "padding: 0 12px; border-radius: 8px; border: 1px solid {controlBorder}; box-shadow: none; outline: none; }}\n"
      "button.talvo-newdownload-close {{ min-width: 32px; min-height: 32px; padding: 0; border-radius: 9999px; "
      "border: none; background: {control}; color: {text}; box-shadow: 0 0 0 rgba(0,0,0,0.18); }}\n",
      fmt::arg("muted", color(TalvoPalette::mutedText)), fmt::arg("text", color(TalvoPalette::text)),
      fmt::arg("panel", color(TalvoPalette::panel)), fmt::arg("control", color(TalvoPalette::control)),
      fmt::arg("controlBorder", color(TalvoPalette::controlBorder)),
      fmt::arg("dim", scheme == palvik::ColorScheme::dark ? darkDimming : lightDimming));
}

} // namespace

void installDownloadListStyle() {
  // Needs an open display: without one it returns with nothing installed and remembers nothing, so
  // a later call starts afresh.
  auto display = Gdk::Display::get_default();
  if (!display) return;
  palvik::installStyle(display);
  palvik::installDisplayStyle("downloads-list", display,
                              std::function<std::string(palvik::ColorScheme)>(downloadListCss));
}
