/*
 * Builds the reader's centred message box and its back button out of GTK widgets. The box appends
 * its icon and label once, in the constructor, so a later setMessage only swaps the label's text.
 * The back button is a separate widget handed over to the caller, and its click runs the callback
 * it was made with.
 */
#include "reader/textreader/ReaderCenterMessage.h"

#include "app/icons/TalvoIcon.h"
#include "language/AppLanguage.h"
#include "palvik/TalvoPalette.h"
#include "palvik/Tooltip.h"

namespace reader {

void setAccessibleLabel(Gtk::Widget& widget, const std::string& label) {
  // The -1 ends the variable-length list of properties and values.
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
}

ReaderCenterMessage::ReaderCenterMessage(const std::string& message, const std::string& symbol)
    : Gtk::Box(Gtk::Orientation::VERTICAL, spacing) {
  set_name("reader.centerMessage");
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::CENTER);
  set_hexpand(true);
  set_vexpand(true);
  set_margin(padding);
  add_css_class(TalvoPalette::mutedText.foregroundClass());
  icon.set_from_icon_name(symbol);
  icon.set_pixel_size(symbolSize);
  icon.set_halign(Gtk::Align::CENTER);
  append(icon);
  label.set_wrap(true);
  // A word too long for the line is broken inside rather than forcing the box wider.
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_justify(Gtk::Justification::CENTER);
  label.set_halign(Gtk::Align::CENTER);
  auto attributes = Pango::AttrList();
  auto weight = Pango::Attribute::create_attr_weight(Pango::Weight::BOLD);
  // Absolute sizes are counted in Pango units, 1024 to a pixel, so 18 becomes 18432.
  auto size = Pango::Attribute::create_attr_size_absolute(messageTextSize * PANGO_SCALE);
  attributes.insert(weight);
  attributes.insert(size);
  label.set_attributes(attributes);
  append(label);
  setMessage(message);
}

ReaderCenterMessage::~ReaderCenterMessage() = default;

void ReaderCenterMessage::setMessage(const std::string& message) { label.set_text(message); }

std::unique_ptr<Gtk::Button> ReaderBackButton::make(std::function<void()> dismiss) {
  auto button = std::make_unique<Gtk::Button>();
  button->set_name("reader.back");
  button->add_css_class("flat");
  // This is a minimum: the 24 pixel icon gets at least 52 by 52 pixels to press.
  button->set_size_request(tapSize, tapSize);
  button->set_halign(Gtk::Align::START);
  button->set_valign(Gtk::Align::START);
  button->set_margin_top(edgePadding);
  button->set_margin_start(edgePadding);
  palvik::setTooltip(*button, AppLanguage::localized("reader.back"));
  setAccessibleLabel(*button, AppLanguage::localized("reader.back"));
  // The icon is managed, so the button that takes it as its child also frees it.
  auto* icon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::back, iconSize);
  icon->set_halign(Gtk::Align::CENTER);
  icon->set_valign(Gtk::Align::CENTER);
  button->set_child(*icon);
  button->signal_clicked().connect([dismiss = std::move(dismiss)] {
    if (dismiss) dismiss();
  });
  return button;
}

} // namespace reader
