/*
 * Shows the link format that opens an address in the browser, with a worked example, each in a
 * button that copies its text. The constructor builds the widgets and sets the two link texts,
 * which do not depend on the language. applyTexts fills in the translated texts, at the start and
 * on each language change, and applyColors restyles the widgets when the scheme changes. Both
 * buttons end in copy, which fills the clipboard and shows a short notice.
 */
#include "app/panels/TalvoSchemeHelpView.h"

#include "app/style/KeyShortcuts.h"

#include <fmt/format.h>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

// Leaves 18 pixels on each side until the cap is reached, and never goes below zero. An area of
// 700 × 500 gives 664 × 464.
PanelSize schemeHelpPanelSize(int areaWidth, int areaHeight) {
  return PanelSize{std::max(0, std::min(areaWidth - 36, 680)), std::max(0, std::min(areaHeight - 36, 520))};
}

// The inner address is percent-encoded, %3A for ":" and %2F for "/", so that it reads as one value
// of the url parameter. This same string is shown and copied, so what the user sees is what gets
// pasted.
const std::string TalvoSchemeHelpView::exampleLink = "talvo://open?url=https%3A%2F%2Ftalvobrowser.example%2F";

// Two different things are called scheme here: the scheme_ argument is the link text and goes into
// openScheme, while the member scheme is the light or dark colour scheme.
TalvoSchemeHelpView::TalvoSchemeHelpView(std::function<void()> dismissAction, std::string scheme_,
                                         palvik::ColorScheme colorScheme)
    : dismiss(std::move(dismissAction)), openScheme(std::move(scheme_)), scheme(colorScheme),
      panelLayer(root, [](int w, int h) { return schemeHelpPanelSize(w, h); }, palvik::Rgba{0, 0, 0, 0.4}) {
  set_hexpand(true);
  set_vexpand(true);
  append(panelLayer);
  // The layer sizes the overlay, not the card. The notice can thus float above the card without
  // changing its layout.
  root.set_child(card);
  root.add_overlay(copiedRevealer);
  card.add_css_class("talvo-scheme-card");
  setAccessibleModal(card, true);

  header.set_margin(20);
  title.add_css_class("title-2");
  title.add_css_class("talvo-scheme-text");
  title.set_hexpand(true);
  title.set_xalign(0);
  close.set_child(closeIcon);
  closeIcon.set_halign(Gtk::Align::CENTER);
  closeIcon.set_valign(Gtk::Align::CENTER);
  closeIcon.add_css_class("talvo-scheme-icon");
  close.set_size_request(32, 32);
  close.set_valign(Gtk::Align::CENTER);
  close.add_css_class("talvo-scheme-close");
  close.set_name("scheme.close");
  close.signal_clicked().connect([this] { dismiss(); });
  header.append(title);
  header.append(close);
  card.append(header);
  auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
  divider->add_css_class("talvo-scheme-divider");
  card.append(*divider);

  // Just the part under the divider scrolls; the header with the close button stays in view on a
  // low window.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  scroller.set_child(content);
  card.append(scroller);
  content.set_margin(22);

  templateTitle.add_css_class("talvo-scheme-section");
  templateTitle.set_xalign(0);
  templateTitle.set_margin_start(6);
  templateText.set_text(openScheme);
  templateText.add_css_class("talvo-scheme-code");
  templateText.set_hexpand(true);
  templateText.set_xalign(0);
  templateText.set_wrap(true);
  // A link has no spaces to break at, so breaking inside a word must be allowed. Otherwise the
  // label would demand the width of the longest piece, and the scroller has no horizontal
  // scrolling to absorb it.
  templateText.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  templateText.set_selectable(true);
  templateCopyIcon.add_css_class("talvo-scheme-muted");
  templateRow.append(templateText);
  templateRow.append(templateCopyIcon);
  templateRow.set_margin_start(18);
  templateRow.set_margin_end(18);
  templateRow.set_margin_top(16);
  templateRow.set_margin_bottom(16);
  templateButton.set_child(templateRow);
  templateButton.add_css_class("talvo-scheme-box");
  templateButton.add_css_class("talvo-scheme-template");
  templateButton.set_name("scheme.template");
  // Copies the stored string rather than the label's text, so wrapping or styling cannot affect
  // the result.
  templateButton.signal_clicked().connect([this] { copy(openScheme); });
  templateNote.add_css_class("talvo-scheme-note");
  templateNote.set_xalign(0);
  templateNote.set_wrap(true);
  templateNote.set_margin_start(6);
  templateNote.set_margin_end(6);
  templateSection.append(templateTitle);
  templateSection.append(templateButton);
  templateSection.append(templateNote);
  content.append(templateSection);

  exampleTitle.add_css_class("talvo-scheme-section-text");
  exampleTitle.set_xalign(0);
  exampleTitle.set_hexpand(true);
  exampleCopyIcon.add_css_class("talvo-scheme-muted");
  exampleHeader.append(exampleTitle);
  exampleHeader.append(exampleCopyIcon);
  exampleText.set_text(exampleLink);
  exampleText.add_css_class("talvo-scheme-code");
  exampleText.set_xalign(0);
  exampleText.set_wrap(true);
  exampleText.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  exampleText.set_selectable(true);
  exampleColumn.append(exampleHeader);
  exampleColumn.append(exampleText);
  exampleColumn.set_margin_start(18);
  exampleColumn.set_margin_end(18);
  exampleColumn.set_margin_top(16);
  exampleColumn.set_margin_bottom(16);
  exampleButton.set_child(exampleColumn);
  // Shares the box style with the template button, so one rule in applyColors shapes both.
  exampleButton.add_css_class("talvo-scheme-box");
  exampleButton.set_name("scheme.example");
  exampleButton.signal_clicked().connect([this] { copy(exampleLink); });
  content.append(exampleButton);

  copiedLabel.add_css_class("talvo-scheme-copied");
  copiedLabel.set_size_request(-1, 44);
  copiedRevealer.set_child(copiedLabel);
  copiedRevealer.set_transition_type(Gtk::RevealerTransitionType::SLIDE_UP);
  copiedRevealer.set_valign(Gtk::Align::END);
  copiedRevealer.set_halign(Gtk::Align::CENTER);
  copiedRevealer.set_margin_bottom(46);
  // The notice covers part of the card, and clicks there must still reach the widgets below.
  copiedRevealer.set_can_target(false);

  dismissOnEscape(*this, [this] { dismiss(); });

  // The signal covers later language changes; the direct calls below give the first texts and
  // colours.
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  applyColors();
}

TalvoSchemeHelpView::~TalvoSchemeHelpView() = default;

void TalvoSchemeHelpView::applyTexts() {
  title.set_text(AppLanguage::localized("scheme.title"));
  setAccessibleLabel(close, AppLanguage::localized("scheme.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  templateTitle.set_text(AppLanguage::localized("scheme.openURL"));
  templateNote.set_text(AppLanguage::localized("scheme.openNote"));
  exampleTitle.set_text(AppLanguage::localized("scheme.example"));
  // The template button is announced by the link itself, and the example button by its heading.
  // The descriptions add that pressing copies, which the icons show just to sighted users.
  setAccessibleLabel(templateButton, openScheme);
  setAccessibleLabel(exampleButton, AppLanguage::localized("scheme.example"));
  setAccessibleDescription(templateButton, AppLanguage::localized("scheme.copy"));
  setAccessibleDescription(exampleButton, AppLanguage::localized("scheme.copy"));
  copiedLabel.set_text(AppLanguage::localized("scheme.copied"));
}

void TalvoSchemeHelpView::setColorScheme(palvik::ColorScheme next) {
  scheme = next;
  applyColors();
}

// Builds one style sheet from the current scheme and hands the same text to each widget. The
// backdrop is set separately, because the layer paints it itself and does not take it from CSS.
void TalvoSchemeHelpView::applyColors() {
  const TalvoOverlayPanelColors colors = TalvoOverlayPanelColors::forScheme(scheme);
  panelLayer.setBackdrop(palvik::Rgba{0, 0, 0, colors.isNight ? 0.6 : 0.4});
  // The prefix "scheme" must match the @scheme_ names used in the rules below. Order matters as
  // well: the section-text class first shares the muted heading rule, then a later rule of equal
  // weight changes just its colour, so the example heading keeps the size and boldness but gets
  // the normal text colour.
  const std::string css = colors.cssDefinitions("scheme") +
                          ".talvo-scheme-card { background-color: @scheme_panel; border-radius: 16px; "
                          "box-shadow: 0 8px 22px rgba(0,0,0,0.3); }\n"
                          ".talvo-scheme-text { color: @scheme_text; }\n"
                          ".talvo-scheme-icon { color: @scheme_icon; }\n"
                          ".talvo-scheme-muted { color: @scheme_muted; }\n"
                          ".talvo-scheme-divider { background-color: @scheme_panelBorder; min-height: 1px; }\n"
                          "button.talvo-scheme-close { background: @scheme_closeButton; border-radius: 9999px; "
                          "border: none; box-shadow: none; padding: 0; min-width: 32px; min-height: 32px; }\n"
                          ".talvo-scheme-section, .talvo-scheme-section-text { color: @scheme_muted; font-size: 15px; "
                          "font-weight: 900; }\n"
                          ".talvo-scheme-section-text { color: @scheme_text; }\n"
                          ".talvo-scheme-note { color: @scheme_muted; font-size: 12px; }\n"
                          ".talvo-scheme-code { color: @scheme_text; font-family: monospace; font-size: 14px; }\n"
                          "button.talvo-scheme-box { background-color: @scheme_control; border: 0.5px solid "
                          "@scheme_border; border-radius: 20px; box-shadow: none; padding: 0; }\n"
                          ".talvo-scheme-copied { background-color: rgba(0,0,0,0.78); color: white; font-size: 14px; "
                          "font-weight: 600; border-radius: 9999px; padding: 0 18px; }\n";
  // A widget added to the view with one of these classes has to be listed here too if it is to get
  // the sheet directly.
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{
           &card, &title, &closeIcon, &templateCopyIcon, &exampleCopyIcon, &close, &templateTitle, &exampleTitle,
           &templateNote, &templateText, &exampleText, &templateButton, &exampleButton, &copiedLabel}) {
    applyWidgetCss(*widget, css);
  }
  // The divider is a local of the constructor with no member to reach it by, so it is found by its
  // class among the card's direct children. The header and the scroller are passed over.
  for (auto* divider = card.get_first_child(); divider; divider = divider->get_next_sibling()) {
    if (divider->has_css_class("talvo-scheme-divider")) applyWidgetCss(*divider, css);
  }
}

// Serves both buttons. The flag and the revealer are set together here and cleared together by the
// timer, so they agree on whether the notice is up.
void TalvoSchemeHelpView::copy(const std::string& text) {
  get_clipboard()->set_text(text);
  copiedShown = true;
  copiedRevealer.set_reveal_child(true);
  // Each copy hides the notice 1.6 s after itself; later copies do not extend it.
  copiedNoticeHides.add(runtime::runAfter(copiedNoticeDuration, [this] {
    copiedShown = false;
    copiedRevealer.set_reveal_child(false);
  }));
}
