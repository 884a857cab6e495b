/*
 * Lays out a header row from a title key, an optional back entry and widgets the page supplies,
 * and fills in the texts from their keys. The text buttons follow the same pattern: they keep a
 * key and look it up again in applyTexts. The header relabels only its title and back text, so a
 * page must call applyTexts on its own trailing buttons after a language change.
 */
#include "contentblocking/screen/AdBlockScreenHeader.h"

#include <cmath>

#include "language/AppLanguage.h"

// The trailing widgets stay the caller's: they are dereferenced without a check, so none may be
// null, and they appear in the order given.
AdBlockScreenHeader::AdBlockScreenHeader(std::string title_, std::optional<AdBlockHeaderBack> back_,
                                         std::vector<Gtk::Widget*> trailing)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL), titleKey(std::move(title_)), back(std::move(back_)) {
  add_css_class("talvo-adblock-header");
  set_homogeneous(true);
  leading.set_hexpand(true);
  if (back) {
    backIcon.set_valign(Gtk::Align::CENTER);
    backIcon.add_css_class("talvo-adblock-back");
    backText.add_css_class("talvo-adblock-back");
    backText.set_single_line_mode(true);
    backText.set_ellipsize(Pango::EllipsizeMode::END);
    backLabel.append(backIcon);
    backLabel.append(backText);
    backButton_.set_child(backLabel);
    backButton_.add_css_class("talvo-adblock-plain");
    backButton_.set_name("ad-block-back");
    backButton_.set_halign(Gtk::Align::START);
    backButton_.set_valign(Gtk::Align::CENTER);
    // Connected only when back has a value, so the dereference holds; the lambda reads it through
    // this at click time.
    backButton_.signal_clicked().connect([this] { back->action(); });
    leading.append(backButton_);
  }
  title.add_css_class("talvo-adblock-title");
  title.set_single_line_mode(true);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  title.set_hexpand(true);
  title.set_halign(Gtk::Align::FILL);
  title.set_justify(Gtk::Justification::CENTER);
  trailingBox.set_hexpand(true);
  trailingBox.set_halign(Gtk::Align::END);
  trailingBox.set_valign(Gtk::Align::CENTER);
  for (auto* widget : trailing) trailingBox.append(*widget);
  // Homogeneous thirds: the trailing box's own END alignment sits inside its third.
  auto* trailingThird = Gtk::make_managed<Gtk::Box>();
  trailingThird->set_hexpand(true);
  trailingThird->append(trailingBox);
  append(leading);
  append(title);
  append(*trailingThird);
  applyTexts();
}

void AdBlockScreenHeader::applyTexts() {
  title.set_text(AppLanguage::localized(titleKey));
  if (back) backText.set_text(AppLanguage::localized(back->titleKey));
}

// Rounds up so that a fractional height is not cut: 56.2 asks for 57. The width of -1 stays
// natural.
void AdBlockScreenHeader::setHeight(double height) { set_size_request(-1, static_cast<int>(std::ceil(height))); }

AdBlockHeaderButton::AdBlockHeaderButton(std::string key_, const char* name, std::function<void()> action)
    : key(std::move(key_)) {
  add_css_class("talvo-adblock-plain");
  add_css_class("talvo-adblock-header-button");
  set_name(name);
  set_valign(Gtk::Align::CENTER);
  set_child(text);
  signal_clicked().connect(std::move(action));
  applyTexts();
}

void AdBlockHeaderButton::applyTexts() { text.set_text(AppLanguage::localized(key)); }
