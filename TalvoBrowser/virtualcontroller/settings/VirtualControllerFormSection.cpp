/*
 * Stacks a header, a framed list and a footer into one form section, and builds the managed labels
 * and rows that go into such a list.
 */
#include "virtualcontroller/settings/VirtualControllerFormSection.h"

namespace {

constexpr int sectionSpacing = 4;
constexpr int rowPadding = 6;

} // namespace

VirtualControllerFormSection::VirtualControllerFormSection() : Gtk::Box(Gtk::Orientation::VERTICAL, sectionSpacing) {
  header_.add_css_class("heading");
  header_.set_xalign(0);
  header_.set_wrap(true);
  header_.set_visible(false);
  rows_.set_selection_mode(Gtk::SelectionMode::NONE);
  frame.set_child(rows_);
  footer_.add_css_class("caption");
  footer_.add_css_class("dim-label");
  footer_.set_xalign(0);
  footer_.set_wrap(true);
  footer_.set_visible(false);
  append(header_);
  append(frame);
  append(footer_);
}

Gtk::ListBoxRow& VirtualControllerFormSection::addRow(Gtk::Widget& content) {
  auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
  // This replaces whatever margin the caller had set, so a different one has to be set on the
  // widget after addRow returns.
  content.set_margin(rowPadding);
  row->set_child(content);
  row->set_activatable(false);
  rows_.append(*row);
  return *row;
}

// The first child is looked up afresh on each pass because removal changes the list. Managed rows
// are deleted once removed, so references handed out by addRow must not be used afterwards.
void VirtualControllerFormSection::removeRows() {
  while (auto* child = rows_.get_first_child()) rows_.remove(*child);
}

void VirtualControllerFormSection::setHeader(const Glib::ustring& text) {
  header_.set_text(text);
  // A hidden label takes neither height nor box spacing, so an empty text leaves no gap.
  header_.set_visible(!text.empty());
}

void VirtualControllerFormSection::setFooter(const Glib::ustring& text) {
  footer_.set_text(text);
  footer_.set_visible(!text.empty());
}

Gtk::Label& makeRowLabel(const Glib::ustring& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_wrap(true);
  label->set_hexpand(true);
  return *label;
}

Gtk::Box& makeSpreadRow(Gtk::Widget& leading, Gtk::Widget& trailing) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, rowPadding);
  // The leading widget claims the spare width but stays at its start, which pushes the trailing
  // one to the far end.
  leading.set_hexpand(true);
  leading.set_halign(Gtk::Align::START);
  trailing.set_halign(Gtk::Align::END);
  row->append(leading);
  row->append(trailing);
  return *row;
}
