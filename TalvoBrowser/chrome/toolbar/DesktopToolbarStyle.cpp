/*
 * Picks one palette look for the toolbar and builds the style sheet that draws it. The sheet holds
 * the rules of all three looks at once, each set scoped under its look's class, so changing look
 * needs only another class on the toolbar and no new sheet. The class names come from one
 * function, which keeps the selectors and the widget's class in step.
 */
#include "chrome/toolbar/DesktopToolbarStyle.h"

#include <fmt/format.h>

#include "palvik/PalvikStyle.h"

PaletteLook desktopToolbarLook(bool isPrivate, bool isNightModeEnabled, palvik::ColorScheme scheme) {
  // Private is tested first, so a private tab keeps its look in night mode too; the window's
  // scheme counts only when neither flag is set.
  if (isPrivate) return PaletteLook::privateBrowsing;
  if (isNightModeEnabled) return PaletteLook::night;
  return TalvoPalette::look(scheme);
}

const char* desktopToolbarLookClass(PaletteLook look) {
  switch (look) {
  case PaletteLook::day: return "talvo-look-day";
  case PaletteLook::night: return "talvo-look-night";
  case PaletteLook::privateBrowsing: return "talvo-look-private";
  }
  return "talvo-look-day";
}

std::string desktopToolbarCss() {
  std::string out;
  for (const auto look : {PaletteLook::day, PaletteLook::night, PaletteLook::privateBrowsing}) {
    const std::string scope = desktopToolbarLookClass(look);
    // Resolves a colour for this pass's look, so the one template below yields three different
    // rule sets.
    auto value = [look](const PaletteColor& color) { return color.resolved(look).css(); };
    // The class name goes in without its dot; the template adds the dot itself and doubles each
    // literal brace, because fmt reads single ones as placeholders.
    out += TalvoPalette::scopedCss(look, scope);
    // Element rules carry one class, so the palette classes above (two) win.
    out += fmt::format(R"css(
.{0}.talvo-toolbar {{ background-color: {1}; color: {2}; }}
.{0} label, .{0} button, .{0} image, .{0} entry, .{0} text {{ color: {2}; }}
.{0} button:disabled, .{0} button:disabled label {{ color: {2}; }}
.{0} entry {{ background: none; border: none; box-shadow: none; outline: none; caret-color: {2}; }}
.{0} entry > text > placeholder {{ color: {3}; }}
.{0} entry > text > selection {{ background-color: alpha({4}, 0.35); color: {2}; }}
.{0} .talvo-address-capsule {{ background-color: {5}; border: 1px solid {6}; border-radius: 8px; padding: 0 4px 0 10px; }}
.{0} .talvo-address-hint {{ color: {3}; }}
.{0} .talvo-address-not-secure {{ font-weight: 600; }}
.{0} .talvo-toolbar-speed-accent {{ color: {4}; }}
.{0} .talvo-toolbar-error {{ color: {7}; }}
.{0} progressbar > trough > progress {{ background-color: {4}; border-color: {4}; }}
.{0} separator {{ background-color: {6}; }}
)css",
                       scope, value(TalvoPalette::chrome), value(TalvoPalette::text), value(TalvoPalette::mutedText),
                       value(TalvoPalette::accent), value(TalvoPalette::control), value(TalvoPalette::panelBorder),
                       value(TalvoPalette::danger));
  }
  return out;
}

void installDesktopToolbarStyle(const Glib::RefPtr<Gdk::Display>& display) {
  palvik::installStyle(display);
  palvik::installDisplayStyle("desktop-toolbar", display, desktopToolbarCss());
}
