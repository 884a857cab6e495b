/*
 * Builds the help card once, in the constructor, and afterwards only changes its words. Each
 * section pairs a text key with a fixed example line, and the card takes title, sections and Done
 * in that order. applyTexts looks the words up again and can be called at any time without
 * building anything anew. Pressing Done runs the callback handed in; the dialog does not hide or
 * remove itself.
 */
#include "contentblocking/screen/AdBlockRuleHelpDialog.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"

AdBlockRuleHelpDialog::AdBlockRuleHelpDialog(std::function<void()> done)
    : sections{{
          {l10nKey("adBlock.helpBlock"), "||example.com^"},
          {l10nKey("adBlock.helpWildcard"), "||example.com/js/ads_*.js"},
          {l10nKey("adBlock.helpAllow"), "@@||example.com^"},
          {l10nKey("adBlock.helpElement"), "example.com###ad"},
      }} {
  set_name("ad-block-help-dialog");
  add_css_class("talvo-adblock-scrim");
  set_hexpand(true);
  set_vexpand(true);
  // The scrim is a plain box: a click on it is taken here and goes no further down.
  set_can_target(true);
  card.add_css_class("talvo-adblock-dialog");
  // At least 284 wide; -1 leaves the height to the content, so longer translations make the card
  // taller.
  card.set_size_request(cardWidth, -1);
  card.set_halign(Gtk::Align::CENTER);
  card.set_valign(Gtk::Align::CENTER);
  // Expanding gives the card the whole layer as its space, and the CENTER alignment then places it
  // in the middle of that.
  card.set_hexpand(true);
  card.set_vexpand(true);
  setAccessibleModal(card, true);
  title.add_css_class("talvo-adblock-dialog-title");
  title.set_halign(Gtk::Align::CENTER);
  title.set_wrap(true);
  card.append(title);
  for (auto& section : sections) {
    section.text.add_css_class("talvo-adblock-help-text");
    section.text.set_xalign(0);
    section.text.set_wrap(true);
    section.text.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    section.text.set_max_width_chars(1); // wrap to the card, never widen it
    section.text.set_hexpand(true);
    section.exampleLine.set_text(section.example);
    section.exampleLine.add_css_class("talvo-adblock-example");
    section.exampleLine.set_xalign(0);
    section.exampleLine.set_single_line_mode(true);
    section.exampleLine.set_ellipsize(Pango::EllipsizeMode::END);
    card.append(section.text);
    card.append(section.exampleLine);
  }
  doneText.set_halign(Gtk::Align::CENTER);
  done_.set_child(doneText);
  done_.add_css_class("talvo-adblock-dialog-button");
  done_.set_name("ad-block-help-done");
  done_.set_hexpand(true);
  done_.signal_clicked().connect(std::move(done));
  card.append(done_);
  append(card);
  applyTexts();
}

void AdBlockRuleHelpDialog::applyTexts() {
  title.set_text(AppLanguage::localized("adBlock.help"));
  for (auto& section : sections) section.text.set_text(AppLanguage::localized(section.key));
  doneText.set_text(AppLanguage::localized("common.done"));
}
