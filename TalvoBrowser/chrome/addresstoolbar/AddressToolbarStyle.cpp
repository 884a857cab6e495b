/*
 * Builds one stylesheet for the address toolbar, its capsule and the toolbar editor, and installs
 * it for a display. Two colours come from the palette and the rest are written into the text. The
 * light look is the base, and dark rules hang on extra classes such as talvo-toolbar-dark and
 * talvo-editor-dark. AddressToolbar can therefore change its look by adding or removing classes,
 * without building the sheet again.
 */
#include "chrome/addresstoolbar/AddressToolbarStyle.h"

#include <fmt/format.h>

#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

// Every selector starts from a talvo- class. The sheet is installed for a whole display, so a rule
// without such a scope would restyle unrelated widgets as well.
std::string addressToolbarCss() {
  // The day look is enough here: the dark toolbar replaces this background with a fixed colour,
  // and the loading line has no dark rule, so it keeps the day accent in both looks.
  const auto chrome = TalvoPalette::chrome.resolved(PaletteLook::day).css();
  const auto accent = TalvoPalette::accent.resolved(PaletteLook::day).css();
  // fmt reads single braces as placeholders, so every CSS brace is doubled; {0} is the toolbar
  // background and {1} the loading line. The button rules clear the theme's padding and minimum
  // size, because the row raises a slot to its minimum and a themed button could outgrow its
  // planned 46 or 48. The capsule's 42 plus a border of 1 above and below makes 44, the row height
  // in AddressToolbarMetrics.
  return fmt::format(R"css(
.talvo-address-toolbar {{ background-color: {0}; color: rgb(17,17,17); border-top: 1px solid rgba(0,0,0,0.2); }}
.talvo-address-toolbar.talvo-toolbar-dark {{ background-color: rgb(17,17,17); color: rgb(232,234,237); border-top-color: rgb(43,43,43); }}
.talvo-address-toolbar .talvo-toolbar-progress {{ color: {1}; }}
.talvo-address-toolbar button.talvo-toolbar-button,
.talvo-address-toolbar button.talvo-capsule-button {{ padding: 0; margin: 0; min-width: 0; min-height: 0; color: inherit; background: none; box-shadow: none; }}
.talvo-address-toolbar button.talvo-toolbar-button:disabled {{ color: inherit; }}
.talvo-address-toolbar .talvo-toolbar-badge {{ background-color: rgb(255,59,48); border-radius: 4px; min-width: 8px; min-height: 8px; }}
.talvo-address-toolbar .talvo-toolbar-page-info {{ font-size: 12px; }}
.talvo-address-toolbar .talvo-toolbar-clock {{ font-size: 16px; }}
.talvo-capsule {{ background-color: white; border: 1px solid rgb(220,227,236); border-radius: 20px; color: rgb(48,55,66); min-height: 42px; }}
.talvo-capsule .talvo-capsule-text {{ font-size: 15px; color: rgb(48,55,66); }}
.talvo-capsule .talvo-capsule-text.talvo-capsule-hint {{ color: rgb(125,135,148); }}
.talvo-toolbar-dark .talvo-capsule, .talvo-scheme-dark .talvo-capsule-card, .talvo-capsule.talvo-capsule-dark {{ background-color: rgb(36,36,36); border-color: rgb(36,36,36); color: rgb(216,216,216); }}
.talvo-toolbar-dark .talvo-capsule .talvo-capsule-text, .talvo-scheme-dark .talvo-capsule-card .talvo-capsule-text,
.talvo-capsule.talvo-capsule-dark .talvo-capsule-text {{ color: rgb(216,216,216); }}
.talvo-toolbar-dark .talvo-capsule .talvo-capsule-text.talvo-capsule-hint,
.talvo-capsule.talvo-capsule-dark .talvo-capsule-text.talvo-capsule-hint {{ color: rgb(141,148,156); }}
.talvo-toolbar-dark .talvo-capsule-card:not(.talvo-capsule-dark) {{ background-color: white; border-color: rgb(220,227,236); color: rgb(48,55,66); }}
.talvo-scheme-dark .talvo-capsule-card {{ background-color: rgb(36,36,36); border-color: rgb(36,36,36); color: rgb(216,216,216); }}
.talvo-toolbar-editor {{ background-color: white; color: rgb(48,48,52); }}
.talvo-toolbar-editor.talvo-editor-dark {{ background-color: rgb(20,20,20); color: rgb(224,224,224); }}
.talvo-toolbar-editor .talvo-editor-titlebar {{ background-color: black; color: rgb(145,145,145); }}
.talvo-toolbar-editor .talvo-editor-titlebar button {{ color: rgb(145,145,145); background: none; box-shadow: none; padding: 0; min-width: 0; min-height: 0; }}
.talvo-toolbar-editor .talvo-editor-title {{ font-size: 20px; font-weight: 600; }}
.talvo-toolbar-editor .talvo-editor-section {{ font-size: 22px; font-weight: 600; }}
.talvo-toolbar-editor .talvo-editor-hint {{ font-size: 13px; color: rgb(96,96,102); }}
.talvo-toolbar-editor.talvo-editor-dark .talvo-editor-hint {{ color: rgb(170,170,170); }}
.talvo-toolbar-editor .talvo-editor-tile {{ background: none; box-shadow: none; padding: 0; color: inherit; }}
.talvo-toolbar-editor .talvo-editor-tile:disabled {{ opacity: 0.35; }}
.talvo-toolbar-editor .talvo-editor-tile-title {{ font-size: 10px; }}
.talvo-toolbar-editor .talvo-editor-preview {{ background-color: white; border: 1px solid rgb(143,143,143); min-height: 52px; }}
.talvo-toolbar-editor.talvo-editor-dark .talvo-editor-preview {{ background-color: black; border-color: rgb(224,224,224); }}
.talvo-toolbar-editor .talvo-editor-cell {{ background: none; box-shadow: none; padding: 0; min-width: 0; min-height: 0; color: inherit; }}
.talvo-toolbar-editor .talvo-editor-address {{ border: 1px solid rgb(143,143,143); border-radius: 12px; font-size: 13px; }}
.talvo-toolbar-editor.talvo-editor-dark .talvo-editor-address {{ border-color: rgb(224,224,224); }}
.talvo-toolbar-editor .talvo-editor-spacer {{ border: 1px dashed rgb(143,143,143); border-radius: 3px; }}
.talvo-toolbar-editor.talvo-editor-dark .talvo-editor-spacer {{ border-color: rgb(224,224,224); }}
.talvo-toolbar-editor .talvo-editor-page-info {{ font-size: 12px; }}
)css",
                     chrome, accent);
}

// Runs each time an AddressToolbar is constructed, with that toolbar's display, and formats the
// CSS text anew on each call. The shared palvik style is installed before the toolbar's own sheet,
// which goes in under a name of its own.
void installAddressToolbarStyle(const Glib::RefPtr<Gdk::Display>& display) {
  palvik::installStyle(display);
  palvik::installDisplayStyle("address-toolbar", display, addressToolbarCss());
}
