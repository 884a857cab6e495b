/*
 * Produces the script manager's CSS as one string and attaches it to a display. Colour rules are
 * generated twice, once under the day class and once under the night class, and are followed by
 * shared rules for shape and type. Since both schemes are present at once, a scheme change only
 * needs another class on the manager's root, with no reload. The sheet relies on its order: the
 * shared part comes last and wins ties against the colour rules.
 */
#include "userscripts/views/TalvoScriptsStyle.h"

#include <fmt/format.h>

#include "app/colors/TalvoOverlayPanelColors.h"

namespace {

// Sizes that follow the desktop's text scaling, as CSS points (GTK scales pt,
// not px): 1 design point is 0.75 pt at the standard 96 dpi.
std::string scaled(double designPoints) { return fmt::format("{:.2f}pt", designPoints * 0.75); }

// These two are filled into the shared rules rather than the day and night sets, so the script
// badges look the same in both schemes.
constexpr palvik::Rgba badgeBlue{120, 186, 255, 1.0};
constexpr palvik::Rgba badgeTile{31, 36, 41, 1.0};
// White titles stand on accent fills: at night the accent is too light for them, the fill keeps the day's.
constexpr palvik::Rgba nightAccentFill{0, 96, 220, 1.0};

// Writes every colour rule for one scheme. With the set "ts-day", rule(".ts-text", "color: X;")
// yields ".ts-day .ts-text { color: X; }". The space makes it a descendant selector, so the rules
// reach widgets inside the element carrying the set class, not that element itself.
std::string colourRules(const char* set, const TalvoOverlayPanelColors& c) {
  auto rule = [&](const std::string& selector, const std::string& body) {
    return fmt::format(".{} {} {{ {} }}\n", set, selector, body);
  };
  std::string css;
  css += rule(".ts-panel", fmt::format("background-color: {};", c.panel.css()));
  css += rule(".ts-text", fmt::format("color: {};", c.text.css()));
  css += rule(".ts-muted", fmt::format("color: {};", c.muted.css()));
  css += rule(".ts-accent", fmt::format("color: {};", c.accent.css()));
  css += rule(".ts-danger", fmt::format("color: {};", c.danger.css()));
  css += rule(".ts-icon", fmt::format("color: {};", c.icon.css()));
  css += rule(".ts-card", fmt::format("background-color: {}; border: 1px solid {};", c.control.css(), c.border.css()));
  css += rule(".ts-control", fmt::format("background-color: {};", c.control.css()));
  css += rule(".ts-divider", fmt::format("background-color: {};", c.panelBorder.css()));
  // This colour shows because the shared rule for the same button drops background-image; a
  // theme's button image would otherwise be painted over it.
  css += rule("button.ts-icon-button", fmt::format("background-color: {};", c.closeButton.css()));
  css +=
      rule("button.ts-text-button", fmt::format("background-color: {}; color: {};", c.control.css(), c.accent.css()));
  css += rule(".ts-fill-accent", fmt::format("background-color: {};", (c.isNight ? nightAccentFill : c.accent).css()));
  css += rule(".ts-fill-danger", fmt::format("background-color: {};", c.danger.css()));
  css += rule(".ts-fill-border", fmt::format("background-color: {};", c.border.css()));
  // The default title colour of a plate. The .ts-plate.ts-prominent rule in the shared part turns
  // it white.
  css += rule(".ts-plate", fmt::format("color: {};", c.muted.css()));
  css += rule(".ts-switch", fmt::format("background-color: {};", c.switchOff.css()));
  // Carries one more class than the rule above, so it wins for a switch that is on whatever the
  // order. The on colour is the set's danger colour, not its accent.
  css += rule(".ts-switch.ts-on", fmt::format("background-color: {};", c.danger.css()));
  // Each selector of a list is scoped to the set: an unscoped one would take the other scheme's colours.
  css += rule(".ts-code", fmt::format("color: {}; background-color: {};", c.text.css(), c.control.css()));
  // A GTK text view draws its text area as an inner node named text, which a theme can colour
  // separately. Colouring the outer widget alone could leave the theme's background behind the
  // code.
  css += rule(".ts-code text", fmt::format("color: {}; background-color: {};", c.text.css(), c.control.css()));
  css +=
      rule(".ts-code-box", fmt::format("background-color: {}; border: 1px solid {};", c.control.css(), c.border.css()));
  css += rule(".ts-dialog", fmt::format("background-color: {};", c.panel.css()));
  css += rule("button.ts-dialog-button", fmt::format("background-color: {};", c.control.css()));
  return css;
}

} // namespace

// Depends only on the two colour sets and the constants above, and needs no display, so it can be
// called on its own.
std::string scriptsStyleSheet() {
  std::string css =
      colourRules("ts-day", TalvoOverlayPanelColors::day()) + colourRules("ts-night", TalvoOverlayPanelColors::night());
  // Doubled braces are literal CSS braces; single ones are the named arguments at the end. Sizes
  // passed through scaled() follow the desktop's text scaling, for example 32 becomes 24.00pt,
  // while those written in px stay fixed. This block must stay after the colour rules:
  // .ts-plate.ts-prominent weighs the same as .ts-day .ts-plate, two classes each, so only its
  // later position makes the title white. Likewise, the .ts-card.ts-round rules need their second
  // class to outweigh the plain .ts-card radius.
  css += fmt::format(R"css(
.ts-panel {{ border-radius: 14px; }}
.ts-title {{ font-size: {title}; font-weight: 900; }}
.ts-row-title {{ font-size: {row}; font-weight: 700; }}
.ts-body {{ font-size: {body}; }}
.ts-note {{ font-size: {note}; }}
.ts-note-bold {{ font-size: {note}; font-weight: 700; }}
.ts-status {{ font-size: 11px; font-weight: 700; }}
.ts-domain {{ font-size: 17px; font-weight: 700; }}
.ts-section-title {{ font-size: 17px; font-weight: 900; }}
.ts-script-name {{ font-size: 25px; font-weight: 900; }}
.ts-empty-title {{ font-size: 21px; font-weight: 900; }}
.ts-message {{ font-size: 20px; font-weight: 900; }}
.ts-dialog-title {{ font-size: 20px; font-weight: 900; }}
.ts-site-name {{ font-size: 18px; }}
.ts-action-title {{ font-size: 17px; }}
.ts-arrow {{ font-size: 22px; font-weight: 300; opacity: 0.55; }}
.ts-link-label {{ font-size: 13px; font-weight: 700; }}
.ts-value-field {{ font-size: 15px; border-radius: 18px; min-height: 52px; padding: 0 16px; }}
.ts-card {{ border-radius: 18px; }}
.ts-card.ts-round-20 {{ border-radius: 20px; }}
.ts-card.ts-round-24 {{ border-radius: 24px; }}
.ts-card.ts-round-26 {{ border-radius: 26px; }}
.ts-code-box {{ border-radius: 18px; }}
.ts-code {{ font-family: monospace; font-size: {code}; }}
button.ts-plain {{ background: none; border: none; box-shadow: none; padding: 0; min-height: 0; min-width: 0;
  border-radius: 0; }}
button.ts-plain:disabled {{ opacity: 0.6; }}
button.ts-icon-button {{ min-width: 48px; min-height: 48px; padding: 0; border-radius: 9999px; border: none;
  box-shadow: none; background-image: none; }}
button.ts-text-button {{ font-size: 15px; font-weight: 700; padding: 0 18px; min-height: 48px; border-radius: 9999px;
  border: none; box-shadow: none; background-image: none; }}
button.ts-text-button:disabled {{ opacity: 0.45; }}
button.ts-back {{ font-size: {body}; min-width: 44px; min-height: 48px; }}
.ts-plate {{ min-width: 190px; min-height: 52px; border-radius: 9999px; font-size: 16px; font-weight: 700; }}
.ts-plate.ts-prominent {{ color: white; }}
.ts-install-plate {{ min-height: 24px; border-radius: 9999px; padding: 14px 16px; color: white; font-weight: 700;
  font-size: {row}; }}
.ts-badge-small {{ background-color: {tile}; border-radius: 15px; min-width: 46px; min-height: 46px; }}
.ts-badge-small label {{ color: {blue}; font-size: 14px; font-weight: 900; }}
.ts-badge-tile {{ background-color: {tile}; border-radius: 24px; min-width: 68px; min-height: 56px; }}
.ts-badge-tile label {{ color: {blue}; font-size: 22px; font-weight: 900; }}
.ts-switch {{ min-width: 48px; min-height: 26px; padding: 3px; border-radius: 9999px; }}
.ts-knob {{ background-color: white; min-width: 26px; min-height: 26px; border-radius: 9999px; }}
.ts-summary {{ border-radius: 18px; }}
.ts-capsule {{ border-radius: 9999px; }}
.ts-summary-tile {{ min-height: 72px; }}
.ts-divider {{ min-height: 1px; }}
.ts-mark {{ min-width: 38px; min-height: 38px; border-radius: 8px; font-weight: 900; }}
.ts-mark.ts-round {{ border-radius: 9999px; }}
.ts-mark.ts-square {{ border: 1px solid alpha(currentColor, 0.2); }}
.ts-dialog {{ border-radius: 28px; }}
button.ts-dialog-button {{ min-height: 50px; border-radius: 9999px; font-size: 16px; font-weight: 700; border: none;
  box-shadow: none; background-image: none; }}
.ts-validation {{ font-size: {note}; }}
.ts-warning {{ font-size: {note}; font-weight: 700; }}
)css",
                     fmt::arg("title", scaled(32)), fmt::arg("row", scaled(16)), fmt::arg("body", scaled(14)),
                     fmt::arg("note", scaled(12)), fmt::arg("code", scaled(13)), fmt::arg("tile", badgeTile.css()),
                     fmt::arg("blue", badgeBlue.css()));
  return css;
}

// May be called for every new view: the first call for a display installs the sheet, and later
// ones return early. With no display it does nothing.
void installScriptsStyle(const Glib::RefPtr<Gdk::Display>& display) {
  if (!display) return;
  static const char* installedKey = "talvo-scripts-style";
  // The mark lives on the display object rather than in a static flag, so a second display still
  // gets its own copy of the sheet.
  if (g_object_get_data(G_OBJECT(display->gobj()), installedKey)) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(scriptsStyleSheet());
  // siteRow() adds its own provider one step above this priority. Raising this one would let the
  // shared rules override the site marks.
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The stored value is the provider itself with an extra reference, so it serves both as the
  // non-null mark and as an owner. GObject calls g_object_unref on it when the display is
  // finalized.
  g_object_set_data_full(G_OBJECT(display->gobj()), installedKey, g_object_ref(provider->gobj()), g_object_unref);
}
