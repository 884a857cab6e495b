/*
 * Shows the form that adds a filter subscription from a title and an address. Every change of the
 * address runs refreshSave, which enables Save when candidateURL accepts the text. save reads the
 * address through the same function, hands title and URL to the page's owner, empties the form and
 * returns to the subscription list.
 */
#include "contentblocking/screen/AdBlockNewSubscriptionPage.h"

#include "app/style/Accessibility.h"
#include "browser-model/UnicodeText.h"
#include "contentblocking/AdBlockSubscriptionAddress.h"
#include "language/AppLanguage.h"

namespace {
constexpr int pageSides = 18;
constexpr int pageTop = 22;
constexpr int pageBottom = 28;
constexpr int fieldMinimumHeight = 58;

void setUpField(Gtk::Entry& field, const char* name, Gtk::InputPurpose purpose) {
  field.set_name(name);
  field.add_css_class("talvo-adblock-field");
  field.set_has_frame(false);
  field.set_size_request(-1, fieldMinimumHeight);
  // The purpose tells input methods and on-screen keyboards what is being typed; it does not
  // restrict the text.
  field.set_input_purpose(purpose);
  field.set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::NO_EMOJI);
  // Enter in a field does not trigger the window's default widget.
  field.set_activates_default(false);
  field.set_hexpand(true);
}
} // namespace

AdBlockNewSubscriptionPage::AdBlockNewSubscriptionPage(AdBlockPageRequests& owner)
    : Gtk::Box(Gtk::Orientation::VERTICAL), requests(owner),
      saveButton(std::string(l10nKey("common.save")), "ad-block-subscription-save", [this] { save(); }),
      header_(
          std::string(l10nKey("adBlock.newSubscription")),
          AdBlockHeaderBack{std::string(l10nKey("adBlock.subscriptions")), [this] { requests.showSubscriptions(); }},
          {&saveButton}) {
  set_vexpand(true);
  append(header_);
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  scroller.set_child(content);
  append(scroller);
  content.set_margin_start(pageSides);
  content.set_margin_end(pageSides);
  content.set_margin_top(pageTop);
  content.set_margin_bottom(pageBottom);

  setUpField(titleField_, "ad-block-subscription-title", Gtk::InputPurpose::FREE_FORM);
  setUpField(urlField_, "ad-block-subscription-url", Gtk::InputPurpose::URL);
  divider.add_css_class("talvo-adblock-divider");
  card.add_css_class("talvo-adblock-card");
  // Clips the frameless fields to the card's outline.
  card.set_overflow(Gtk::Overflow::HIDDEN);
  card.append(titleField_);
  card.append(divider);
  card.append(urlField_);
  content.append(card);

  footer.add_css_class("talvo-adblock-form-footer");
  footer.set_xalign(0);
  footer.set_wrap(true);
  footer.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  content.append(footer);

  urlField_.signal_changed().connect(sigc::track_obj([this] { refreshSave(); }, *this));
  // The signal reports changes alone, so the button's first state has to be set here.
  refreshSave();
  applyTexts();
}

// The one place where the address is judged, so the button's state and save cannot disagree.
std::optional<foundation::URL> AdBlockNewSubscriptionPage::candidateURL() const {
  return adBlockSubscriptionAddress(std::string(urlField_.get_text()));
}

void AdBlockNewSubscriptionPage::save() {
  const auto url = candidateURL();
  // Checked again here, so the call does nothing without an accepted address, whatever the
  // button's state.
  if (!url) return;
  // The title is optional as far as this page goes: one of nothing but white space is handed on as
  // an empty string.
  const std::string title(ostrel::text::trimmingWhiteSpace(std::string(titleField_.get_text())));
  requests.addSubscription(title, *url);
  titleField_.set_text("");
  // Emptying the field emits its changed signal, so refreshSave sets Save for the empty form. url
  // is a separate value and does not depend on the field.
  urlField_.set_text("");
  requests.showSubscriptions();
}

void AdBlockNewSubscriptionPage::refreshSave() { saveButton.set_sensitive(candidateURL().has_value()); }

// Looks up the texts anew on each call, so it serves both the first display and a later change of
// language; what was typed into the fields stays.
void AdBlockNewSubscriptionPage::applyTexts() {
  header_.applyTexts();
  saveButton.applyTexts();
  // A placeholder is no name for screen readers: the same texts label the fields.
  for (auto [field, key] :
       {std::pair{&titleField_, "adBlock.subscriptionTitle"}, {&urlField_, "adBlock.subscriptionURL"}}) {
    field->set_placeholder_text(AppLanguage::localized(key));
    setAccessibleLabel(*field, AppLanguage::localized(key));
  }
  footer.set_text(AppLanguage::localized("adBlock.subscriptionFooter"));
}
