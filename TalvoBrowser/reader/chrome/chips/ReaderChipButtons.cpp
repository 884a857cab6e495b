#include "reader/chrome/chips/ReaderChipButtons.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"

namespace reader {

namespace {

constexpr const char* startKey = "reader.tts.startFromPage";
constexpr const char* autoPageKey = "reader.autoPage.settings";

void setUpChipButton(Gtk::Button& button, const char* name) {
  installReaderChipStyle();
  button.set_name(name);
  button.add_css_class("reader-chip-button");
  button.set_focus_on_click(false);
  button.set_halign(Gtk::Align::CENTER);
  button.set_valign(Gtk::Align::END);
}

void setUpChipLabel(Gtk::Label& label) {
  label.set_ellipsize(Pango::EllipsizeMode::END);
  label.set_single_line_mode(true);
  label.set_lines(1);
  label.set_hexpand(true);
  label.set_xalign(0.5f);
}

} // namespace

ReaderStartFromPageChip::ReaderStartFromPageChip() {
  setUpChipButton(*this, startKey);
  // One line, never cut: the chip is as wide as the text, which every language's fits in the narrowest window.
  label.set_single_line_mode(true);
  label.set_xalign(0.5f);
  icon.set_size_request(iconSize, iconSize);
  icon.set_valign(Gtk::Align::CENTER);
  capsule_.set_valign(Gtk::Align::CENTER);
  // The icon and the text sit together in the middle of a chip wider than both.
  content.set_halign(Gtk::Align::CENTER);
  label.set_hexpand(false);
  content.append(icon);
  content.append(label);
  capsule_.setChild(content);
  set_child(capsule_);
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

ReaderStartFromPageChip::~ReaderStartFromPageChip() = default;

void ReaderStartFromPageChip::applyTexts() {
  const auto text = AppLanguage::localized(startKey);
  label.set_text(text);
  setAccessibleLabel(*this, text);
}

ReaderAutoPageChip::ReaderAutoPageChip() {
  setUpChipButton(*this, "reader.autoPage.settingsChip");
  setUpChipLabel(label);
  // The whole 44 px rectangle is the button; the capsule is drawn at its bottom.
  hitArea.set_size_request(-1, hitHeight);
  capsule_.set_valign(Gtk::Align::END);
  capsule_.set_vexpand(true);
  capsule_.setChild(label);
  hitArea.append(capsule_);
  set_child(hitArea);
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

ReaderAutoPageChip::~ReaderAutoPageChip() = default;

void ReaderAutoPageChip::applyTexts() {
  const auto text = AppLanguage::localized(autoPageKey);
  label.set_text(text);
  setAccessibleLabel(*this, text);
}

} // namespace reader
