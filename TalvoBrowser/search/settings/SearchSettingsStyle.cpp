/*
 * Builds the style sheet of the search settings for a light or dark scheme and installs it on a
 * display. searchSettingsCss takes most colours from the palette, resolved for the scheme, and the
 * panel's fill from SearchSettingsColors, then writes them into one template. The installer hands
 * over the function itself rather than finished text, so the sheet can be built for whichever
 * scheme is asked for.
 */
#include "search/settings/SearchSettingsStyle.h"

#include <fmt/format.h>

#include "palvik/ColorSchemeMonitor.h"
#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

// The two colours are given by position, so their order has to match the order of the struct's
// members. One is a translucent black, stronger in the dark scheme (0.72 against 0.48), the other
// an opaque tone.
SearchSettingsColors SearchSettingsColors::forScheme(palvik::ColorScheme scheme) {
  if (scheme == palvik::ColorScheme::dark) return {palvik::Rgba{0, 0, 0, 0.72}, palvik::Rgba{25, 28, 31, 1.0}};
  return {palvik::Rgba{0, 0, 0, 0.48}, palvik::Rgba{246, 247, 251, 1.0}};
}

std::string searchSettingsCss(palvik::ColorScheme scheme) {
  const auto colors = SearchSettingsColors::forScheme(scheme);
  // Each colour becomes plain text for this one scheme, so a finished sheet does not follow a
  // change of scheme; it has to be built again.
  const auto text = TalvoPalette::text.resolved(scheme).css();
  const auto muted = TalvoPalette::mutedText.resolved(scheme).css();
  const auto control = TalvoPalette::control.resolved(scheme).css();
  const auto border = TalvoPalette::panelBorder.resolved(scheme).css();
  const auto danger = TalvoPalette::danger.resolved(scheme).css();
  const auto panel = colors.panelBackground.css();
  // In the template "{{" and "}}" stand for literal braces and a single pair names a value, so
  // ".search-error {{ color: {danger}; }}" becomes an ordinary CSS rule. Each name used must have
  // its fmt::arg below. The delete, cancel and confirm fills are not resolved for a scheme, so
  // their white labels sit on the same colours in both. A radius of 9999px is cut down to what
  // fits, which makes a 46 by 46 button round.
  return fmt::format(
      ".search-panel {{ background-color: {panel}; border-radius: 14px; box-shadow: 0 6px 20px rgba(0,0,0,0.22); }}\n"
      ".search-title {{ color: {text}; font-size: 17px; font-weight: 600; }}\n"
      "button.search-close {{ color: {text}; background: none; border: none; box-shadow: none; padding: 0; "
      "min-width: 28px; min-height: 28px; }}\n"
      "separator.search-divider {{ background-color: {border}; min-height: 1px; }}\n"
      "button.search-engine-row {{ background: none; border: none; border-radius: 0; box-shadow: none; padding: 0; "
      "border-top: 1px solid {border}; }}\n"
      "button.search-engine-row:hover {{ background-color: alpha({text}, 0.05); }}\n"
      ".search-engine-name {{ color: {text}; }}\n"
      ".search-check {{ color: {text}; font-size: 24px; font-weight: bold; }}\n"
      ".search-custom-row {{ border-top: 1px solid {border}; }}\n"
      "button.search-custom-content {{ background-color: {control}; background-image: none; border: none; "
      "border-radius: 0; box-shadow: none; padding: 0; }}\n"
      ".search-custom-name {{ color: {text}; font-size: 17px; }}\n"
      ".search-custom-template {{ color: {muted}; font-size: 12px; }}\n"
      "button.search-delete {{ background-color: {deleteFill}; color: white; border: none; box-shadow: none; "
      "border-radius: 9999px; padding: 0; min-width: 46px; min-height: 46px; }}\n"
      "button.search-add-row {{ color: {text}; background: none; border: none; box-shadow: none; "
      "border-radius: 0; border-top: 1px solid {border}; padding: 10px 16px; }}\n"
      ".search-card {{ background-color: {panel}; border-radius: 28px; box-shadow: 0 0 24px rgba(0,0,0,0.32); }}\n"
      ".search-card-title {{ color: {text}; font-size: 19px; font-weight: bold; }}\n"
      ".search-card-name {{ color: {muted}; font-size: 14px; }}\n"
      "button.search-card-button {{ color: white; font-size: 15px; font-weight: bold; border: none; "
      "box-shadow: none; border-radius: 9999px; min-height: 48px; padding: 0 12px; }}\n"
      "button.search-card-cancel {{ background: {cancelFill}; }}\n"
      "button.search-card-confirm {{ background: {confirmFill}; }}\n"
      ".search-caption {{ color: {muted}; font-size: 12px; }}\n"
      ".search-error {{ color: {danger}; font-size: 12px; }}\n"
      ".search-template-input, .search-template-input text {{ font-family: monospace; }}\n"
      ".search-placeholder {{ color: {muted}; font-family: monospace; }}\n"
      // Fields take the panel's colours, never the theme's, so their text
      // reads on the panel in either scheme.
      ".search-panel entry, .search-panel textview, .search-panel textview > text {{ background-color: {control}; "
      "background-image: none; color: {text}; caret-color: {text}; }}\n"
      ".search-panel entry {{ border: 1px solid {border}; box-shadow: none; }}\n"
      ".search-panel entry > text > placeholder {{ color: {muted}; }}\n"
      ".search-panel scrolledwindow.frame {{ border-color: {border}; }}\n",
      fmt::arg("panel", panel), fmt::arg("text", text), fmt::arg("muted", muted), fmt::arg("control", control),
      fmt::arg("border", border), fmt::arg("danger", danger), fmt::arg("deleteFill", searchDeleteFill.css()),
      fmt::arg("cancelFill", searchCancelFill.css()), fmt::arg("confirmFill", searchConfirmFill.css()));
}

// GTK compares provider priority before selector specificity, so a rule here beats even a more
// specific one installed at plain application priority. The user's own style sheet ranks higher
// still.
void installSearchSettingsStyle(const Glib::RefPtr<Gdk::Display>& display) {
  // Above the palette's own classes and the theme.
  palvik::installDisplayStyle("search-settings", display, searchSettingsCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}
