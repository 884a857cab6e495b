/*
 * Builds the split's style sheet from palette colours resolved for a colour scheme, and registers
 * the builder under a fixed name for the default display.
 */
#include "ai/split/TalvoAISplitStyle.h"

#include <fmt/format.h>

#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

std::string talvoAISplitCss(palvik::ColorScheme scheme) {
  auto color = [scheme](const PaletteColor& palette) { return palette.resolved(scheme).css(); };
  // Doubled braces come out as single CSS braces; single ones are named arguments, and each name
  // needs its fmt::arg below.
  return fmt::format(
      ".ai-split {{ background-color: {canvas}; }}\n"
      ".ai-split-divider {{ color: {text}; }}\n"
      "button.ai-split-control {{ color: {text}; background-color: {control}; background-image: none; "
      "border: 1px solid {panelBorder}; border-radius: 0; box-shadow: none; padding: 0; min-width: 38px; "
      "min-height: 38px; }}\n"
      "button.ai-split-control:active {{ background-color: alpha({control}, 0.7); }}\n",
      fmt::arg("canvas", color(TalvoPalette::canvas)), fmt::arg("text", color(TalvoPalette::text)),
      fmt::arg("control", color(TalvoPalette::control)), fmt::arg("panelBorder", color(TalvoPalette::panelBorder)));
}

void installTalvoAISplitStyle() {
  // Passes a function rather than finished text, because the colours depend on the scheme it is
  // called with.
  palvik::installDisplayStyle("talvo-ai-split", Gdk::Display::get_default(),
                              [](palvik::ColorScheme scheme) { return talvoAISplitCss(scheme); });
}
