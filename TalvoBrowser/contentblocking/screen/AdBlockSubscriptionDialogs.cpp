/*
 * Two dialogs on a shared frame: one asks before a list is deleted, the other shows an update's
 * progress. The frame supplies the dimmed layer and an empty card, and each dialog appends its
 * texts and buttons to that card. Buttons only run the callbacks handed in; the dialogs do not
 * close themselves. What changes while they are in use, the subject and the progress text, comes
 * through setters and is left alone by applyTexts.
 */
#include "contentblocking/screen/AdBlockSubscriptionDialogs.h"

#include "app/style/Accessibility.h"
#include "contentblocking/screen/AdBlockSubscriptionStatus.h"
#include "language/AppLanguage.h"

namespace {
// A very long name is cut rather than growing the card past the window.
constexpr int subjectLineLimit = 6;

// Markup is off so that text from outside stays literal: a name such as "A & B" shows as typed.
void wrapInCard(Gtk::Label& label) {
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_max_width_chars(1); // wrap to the card, never widen it
  label.set_hexpand(true);
  label.set_use_markup(false);
}
} // namespace

// isDestructive only switches the text to the sheet's danger colour; the action runs the same way
// either way.
AdBlockDialogButton::AdBlockDialogButton(std::string key_, const char* name, bool isDestructive,
                                         std::function<void()> action)
    : key(std::move(key_)) {
  text.set_halign(Gtk::Align::CENTER);
  set_child(text);
  add_css_class("talvo-adblock-dialog-button");
  if (isDestructive) add_css_class("destructive");
  set_name(name);
  set_hexpand(true);
  signal_clicked().connect(std::move(action));
  applyTexts();
}

void AdBlockDialogButton::applyTexts() { text.set_text(AppLanguage::localized(key)); }

AdBlockDialogFrame::AdBlockDialogFrame(const char* name) {
  set_name(name);
  add_css_class("talvo-adblock-scrim");
  set_hexpand(true);
  set_vexpand(true);
  // The scrim is a plain box: a click on it is taken here and goes no further down.
  set_can_target(true);
  card.add_css_class("talvo-adblock-dialog");
  card.set_size_request(cardWidth, -1);
  card.set_halign(Gtk::Align::CENTER);
  card.set_valign(Gtk::Align::CENTER);
  card.set_hexpand(true);
  card.set_vexpand(true);
  setAccessibleModal(card, true);
  append(card);
}

// Only the card is made insensitive, not the frame, so the dimmed area still takes clicks.
// Assistive technology loses the whole dialog while it is covered and gets it back with false.
void AdBlockDialogFrame::setCovered(bool covered) {
  card.set_sensitive(!covered);
  setAccessibleHidden(*this, covered);
}

AdBlockDeleteSubscriptionDialog::AdBlockDeleteSubscriptionDialog(std::function<void()> confirm,
                                                                 std::function<void()> cancel)
    : AdBlockDialogFrame("ad-block-delete-dialog"),
      delete_(std::string(l10nKey("common.delete")), "ad-block-delete-confirm", true, std::move(confirm)),
      cancel_(std::string(l10nKey("common.cancel")), "ad-block-delete-cancel", false, std::move(cancel)) {
  title.add_css_class("talvo-adblock-dialog-title");
  title.set_halign(Gtk::Align::CENTER);
  title.set_wrap(true);
  title.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  subject.add_css_class("talvo-adblock-dialog-subject");
  subject.set_name("ad-block-delete-subject");
  subject.set_halign(Gtk::Align::CENTER);
  wrapInCard(subject);
  // Takes back the expansion wrapInCard has just set, so it has to follow that call.
  subject.set_hexpand(false);
  // Works only together with the wrapping and the ellipsis: a name needing eight lines shows six,
  // the last ending in an ellipsis.
  subject.set_lines(subjectLineLimit);
  subject.set_ellipsize(Pango::EllipsizeMode::END);
  card.append(title);
  card.append(subject);
  card.append(delete_);
  card.append(cancel_);
  applyTexts();
}

void AdBlockDeleteSubscriptionDialog::setSubject(const AdBlockSubscription& subscription) {
  subject.set_text(adBlockSubscriptionTitle(subscription));
}

void AdBlockDeleteSubscriptionDialog::applyTexts() {
  title.set_text(AppLanguage::localized("adBlock.deleteSubscription"));
  delete_.applyTexts();
  cancel_.applyTexts();
}

// Cancel is passed as destructive here, unlike in the delete dialog, so it is drawn in the danger
// colour.
AdBlockUpdateProgressDialog::AdBlockUpdateProgressDialog(std::function<void()> cancel)
    : AdBlockDialogFrame("ad-block-update-progress"),
      cancel_(std::string(l10nKey("common.cancel")), "ad-block-update-cancel", true, std::move(cancel)) {
  title.add_css_class("talvo-adblock-dialog-title");
  title.add_css_class("talvo-adblock-progress-title");
  title.set_name("ad-block-update-progress-title");
  wrapInCard(title);
  title.set_justify(Gtk::Justification::CENTER);
  note.add_css_class("talvo-adblock-progress-note");
  note.set_xalign(0);
  wrapInCard(note);
  card.append(title);
  card.append(note);
  card.append(cancel_);
  applyTexts();
}

// The caller supplies finished text; after a language change it has to send it again, as
// applyTexts renews only the note and the button.
void AdBlockUpdateProgressDialog::setProgressText(const std::string& text) { title.set_text(text); }

void AdBlockUpdateProgressDialog::applyTexts() {
  note.set_text(AppLanguage::localized("adBlock.updatingNote"));
  cancel_.applyTexts();
}
