/*
 * Produces the style sheet of the address input for a light or dark scheme and installs it on a
 * display. addressInputCss fills one template with colors from AddressInputColors and
 * TalvoPalette; installAddressInputStyle passes it on as a function, because its text depends on
 * the scheme.
 */
#include "chrome/suggestions/AddressInputStyle.h"

#include <fmt/format.h>

#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

// Dark uses the palette's night value for controls, while light is plain opaque white and does not
// come from the palette.
palvik::Rgba AddressInputColors::control(palvik::ColorScheme scheme) {
  return scheme == palvik::ColorScheme::dark ? TalvoPalette::control.night : palvik::Rgba{255, 255, 255, 1};
}

namespace {

std::string addressInputCss(palvik::ColorScheme scheme) {
  const bool dark = scheme == palvik::ColorScheme::dark;
  using C = AddressInputColors;
  // Numbers in braces pick the arguments after the template by position, counted from 0: {0} is
  // the sheet background, {4} the shadow opacity, {5} the text color. A new argument therefore
  // belongs at the end, or the later numbers shift. The CSS's own braces are doubled so that fmt
  // prints them as single ones.
  return fmt::format(R"css(
.talvo-address-input-sheet, .talvo-address-input-list {{ background-color: {0}; }}
.talvo-address-input-list row {{ background: none; padding: 0; border-radius: 0; }}
.talvo-address-input-list row:hover {{ background-color: alpha({5}, 0.06); }}
.talvo-address-input-list row:focus, .talvo-address-input-list row:selected {{ background-color: alpha({6}, 0.16); outline: none; }}
.talvo-address-input-header {{ background-color: {1}; }}
.talvo-address-input-header label {{ color: {5}; font-weight: 900; }}
.talvo-address-input-separator {{ background-color: {2}; min-height: 1px; }}
.talvo-address-input-text {{ color: {5}; }}
.talvo-address-input-detail {{ color: {7}; }}
.talvo-address-input-icon {{ color: {5}; }}
.talvo-address-input-capsule {{ background-color: {3}; border-radius: 30px; box-shadow: 0 0 18px rgba(0,0,0,{4}); }}
.talvo-address-input-capsule entry {{ background: none; border: none; box-shadow: none; outline: none; color: {5}; caret-color: {6}; }}
.talvo-address-input-cancel, .talvo-address-input-cancel label {{ color: {6}; font-weight: 500; }}
.talvo-address-input-clear {{ color: {7}; }}
.talvo-address-input-dropdown {{ border: 1px solid {2}; border-radius: 10px; box-shadow: 0 6px 18px rgba(0,0,0,{4}); }}
)css",
                     (dark ? C::darkSheetBackground : C::lightSheetBackground).css(),
                     (dark ? C::darkSectionHeaderBackground : C::lightSectionHeaderBackground).css(),
                     (dark ? C::darkSeparator : C::lightSeparator).css(), C::control(scheme).css(),
                     dark ? C::darkCapsuleShadowOpacity : C::lightCapsuleShadowOpacity,
                     TalvoPalette::text.resolved(scheme).css(), TalvoPalette::accent.resolved(scheme).css(),
                     TalvoPalette::mutedText.resolved(scheme).css());
}

} // namespace

void installAddressInputStyle(const Glib::RefPtr<Gdk::Display>& display) {
  palvik::installStyle(display);
  palvik::installDisplayStyle("address-input", display, addressInputCss);
}
