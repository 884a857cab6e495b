/*
 * Turns a colour set and text sizes into one GTK style sheet and keeps it loaded for the whole
 * display. The rules are a template: sizes stand in it as $ placeholders that are replaced as
 * text, while colours are @adblock_ names whose definitions are put in front. The constructor
 * attaches an empty provider, apply fills it and the destructor detaches it, so nothing is styled
 * before the first apply. Widgets get their look through the talvo-adblock class names, which must
 * match those the pages add.
 */
#include "contentblocking/screen/AdBlockScreenStyle.h"

#include <fmt/format.h>

namespace {
// Room for the panel's shadow is left by the view; these are the look's own numbers.
constexpr const char* rules = R"css(
.talvo-adblock-panel { background-color: @adblock_pageBackground; border-radius: 14px;
  box-shadow: 0 8px 22px rgba(0,0,0,0.3); }
.talvo-adblock-header { padding: 0 18px; }
.talvo-adblock-title { font-size: $title px; font-weight: 900; color: @adblock_title; }
button.talvo-adblock-plain { background: none; border: none; box-shadow: none; padding: 0; min-height: 0;
  min-width: 0; border-radius: 0; outline-offset: 2px; }
.talvo-adblock-back, .talvo-adblock-back label { color: @adblock_blue; font-size: $body px; font-weight: 600; }
button.talvo-adblock-header-button { color: @adblock_blue; font-size: $body px; font-weight: 600; }
button.talvo-adblock-header-button:disabled { color: @adblock_disabled; }
button.talvo-adblock-close { background: none; background-color: @adblock_closeButton; border: none;
  box-shadow: none; border-radius: 9999px; min-width: 48px; min-height: 48px; padding: 0; }
.talvo-adblock-close-icon { color: @adblock_title; }
.talvo-adblock-card { background-color: @adblock_card; border: 1px solid @adblock_cardBorder; border-radius: 17px; }
button.talvo-adblock-card { background: none; background-color: @adblock_card; box-shadow: none; padding: 0;
  border: 1px solid @adblock_cardBorder; border-radius: 17px; }
button.talvo-adblock-card:disabled { opacity: 0.55; }
.talvo-adblock-row { padding: 8px 18px; }
.talvo-adblock-row-title { font-size: $body px; font-weight: 600; color: @adblock_title; }
.talvo-adblock-row-note { font-size: $note px; color: @adblock_note; }
.talvo-adblock-chevron { font-size: 24px; color: @adblock_chevron; }
.talvo-adblock-site { padding: 16px; }
.talvo-adblock-caption { font-size: $note px; font-weight: 700; color: @adblock_note; }
.talvo-adblock-domain { font-size: $domain px; font-weight: 700; color: @adblock_title; }
.talvo-adblock-url { font-size: $note px; color: @adblock_note; }
switch.talvo-adblock-switch { background: none; background-color: @adblock_switchOff; border: none;
  box-shadow: none; border-radius: 9999px; padding: 3px 2px; min-width: 0; min-height: 0; outline-offset: 2px; }
switch.talvo-adblock-switch.on { background-color: @adblock_blue; }
switch.talvo-adblock-switch > image { opacity: 0; }
switch.talvo-adblock-switch > slider { background: none; background-color: white; border: none; border-radius: 9999px;
  min-width: 24px; min-height: 24px; margin: 0; box-shadow: 0 0 0 0.5px rgba(0,0,0,0.12); }
.talvo-adblock-rules-card { padding: 16px; }
textview.talvo-adblock-editor, textview.talvo-adblock-editor text { background: none; background-color: transparent;
  color: @adblock_editorText; font-family: monospace; font-size: $body px; }
scrolledwindow.talvo-adblock-editor-scroller { background: none; }
.talvo-adblock-placeholder { font-family: monospace; font-size: $body px; color: @adblock_placeholder;
  padding: 8px 5px; }
.talvo-adblock-footer { font-size: $note px; color: @adblock_note; padding-top: 12px; }
.talvo-adblock-save-report { padding-top: 12px; }
.talvo-adblock-save-status { font-size: $note px; font-weight: 600; color: @adblock_editorText; }
button.talvo-adblock-skipped-toggle { background: none; border: none; box-shadow: none; min-height: 0; padding: 0 4px;
  color: @adblock_blue; font-size: $note px; font-weight: 600; }
.talvo-adblock-skipped-line { font-family: monospace; font-size: $note px; color: @adblock_editorText; padding-top: 8px; }
.talvo-adblock-skipped-reason { font-size: $note px; color: @adblock_note; }
.talvo-adblock-scrim { background-color: @adblock_scrim; }
.talvo-adblock-dialog { background-color: @adblock_dialog; border: 1px solid @adblock_cardBorder;
  border-radius: 24px; padding-top: 24px; }
.talvo-adblock-dialog-title { font-size: $dialogTitle px; font-weight: 900; color: @adblock_title;
  padding-bottom: 12px; }
.talvo-adblock-help-text { font-size: $note px; color: @adblock_note; padding: 0 22px; }
.talvo-adblock-example { font-family: monospace; font-size: $note px; color: @adblock_exampleText;
  background-color: @adblock_exampleBackground; border-radius: 10px; padding: 8px 10px; margin: 4px 22px 13px 22px; }
button.talvo-adblock-dialog-button { background: none; border: none; box-shadow: none; border-radius: 0;
  border-top: 1px solid @adblock_divider; min-height: 52px; padding: 0; color: @adblock_blue; font-size: $body px;
  font-weight: 700; }
button.talvo-adblock-dialog-button.destructive { color: @adblock_danger; }
.talvo-adblock-subscription-row { padding: 12px 18px; }
.talvo-adblock-divider { min-height: 1px; background-color: @adblock_divider; }
.talvo-adblock-insecure { font-size: $note px; font-weight: 600; color: @adblock_danger; }
button.talvo-adblock-delete { color: @adblock_danger; }
button.talvo-adblock-delete:disabled { opacity: 0.4; }
.talvo-adblock-delete-icon { border: 1.5px solid @adblock_danger; border-radius: 9999px; }
.talvo-adblock-delete-bar { min-width: 8px; min-height: 2px; background-color: @adblock_danger; }
button.talvo-adblock-menu-delete { color: @adblock_danger; }
.talvo-adblock-plus { color: @adblock_blue; }
.talvo-adblock-add-row { padding: 0 18px; }
entry.talvo-adblock-field { background: none; border: none; box-shadow: none; outline: none; padding: 0 18px;
  min-height: 0; color: @adblock_editorText; font-size: $body px; font-weight: 600; }
.talvo-adblock-form-footer { font-size: $note px; color: @adblock_note; padding: 0 4px; }
.talvo-adblock-dialog-subject { font-size: $note px; color: @adblock_note; padding-bottom: 20px; }
.talvo-adblock-progress-title { padding: 0 22px 12px 22px; }
.talvo-adblock-progress-note { font-size: $note px; color: @adblock_note; padding: 0 22px 20px 22px; }
.talvo-adblock-toast { background-color: rgba(0,0,0,0.78); color: white; font-size: $body px; font-weight: 600;
  border-radius: 9999px; padding: 0 18px; min-height: 44px; }
)css";

// Two fixed decimals, so 15 becomes "15.00" and 15.333 becomes "15.33". fmt ignores the locale
// here, which keeps the decimal point a dot, as CSS needs.
std::string sized(double size) { return fmt::format("{:.2f}", size); }

// Replaces each occurrence in place. The placeholder must not be empty, as an empty one is found
// at any position and the loop would not end.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
  // The search goes on behind the inserted value, so a value that contains the placeholder is not
  // replaced again.
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

} // namespace

// The placeholders include the space and the unit: with a body size of 15, "$body px" becomes
// "15.00px", since CSS takes number and unit only when joined. A new $ name in the rules needs its
// own replaceAll line here, or it stays in the sheet as it is and GTK cannot parse the
// declaration.
std::string adBlockScreenCss(const TalvoAdBlockColors& colors, const AdBlockFontSizes& fonts) {
  std::string css = rules;
  // Longer names first: "$dialogTitle" must not be taken for "$title".
  replaceAll(css, "$dialogTitle px", sized(fonts.dialogTitle) + "px");
  replaceAll(css, "$title px", sized(fonts.title) + "px");
  replaceAll(css, "$body px", sized(fonts.body) + "px");
  replaceAll(css, "$note px", sized(fonts.note) + "px");
  replaceAll(css, "$domain px", sized(fonts.domain) + "px");
  // A new colour scheme changes only this front part; the prefix must agree with the @adblock_
  // names used in the rules.
  return colors.cssDefinitions("adblock") + css;
}

// get_default gives null when no display is open; the provider then exists without being attached,
// and apply still works on it.
AdBlockScreenStyle::AdBlockScreenStyle() : display(Gdk::Display::get_default()) {
  // Application priority puts these rules above the theme's and below the user's own style sheet.
  if (display) Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The display keeps its own reference to the provider, so dropping ours would leave the rules in
// force; they have to be taken off explicitly.
AdBlockScreenStyle::~AdBlockScreenStyle() {
  if (display) Gtk::StyleContext::remove_provider_for_display(display, provider);
}

void AdBlockScreenStyle::apply(const TalvoAdBlockColors& colors, const AdBlockFontSizes& fonts) {
  std::string css = adBlockScreenCss(colors, fonts);
  // Loading makes GTK style the widgets again. applied starts empty and the built sheet never is,
  // so the first call gets past this; a size going from 15.001 to 15.004 does not, as both print
  // as 15.00.
  if (css == applied) return;
  applied = std::move(css);
  // Replaces what the provider held before, so old rules do not pile up. css was moved from above,
  // so applied is the text to load.
  provider->load_from_data(applied);
}
