/*
 * Builds the common frame of a panel from a Layout value, and fits a finished card into the box
 * that a layer shows. The owner fills the parts through the accessors.
 */
#include "app/panels/PanelCard.h"

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"

PanelCard::PanelCard(Layout layout) : Gtk::Box(Gtk::Orientation::VERTICAL) {
  header_.set_spacing(layout.headerSpacing);
  header_.set_margin(layout.headerMargin);
  title_.set_hexpand(true);
  title_.set_xalign(0);
  // With Close::owners the button stays without a face, but it still takes its place in the
  // header.
  if (layout.close != Close::owners) {
    showSymbol(close_, SystemSymbol::close);
    close_.set_valign(Gtk::Align::CENTER);
  }
  if (layout.close == Close::flatSymbol) close_.add_css_class("flat");
  header_.append(title_);
  header_.append(close_);
  append(header_);
  append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
  // The scroller and content box exist but are never attached in this case, so widgets put into
  // content() would not show.
  if (layout.body == Body::owners) return;
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_overlay_scrolling(false);
  scroller_.set_vexpand(true);
  content_.set_spacing(layout.contentSpacing);
  content_.set_margin(layout.contentMargin);
  scroller_.set_child(content_);
  append(scroller_);
}

PanelCard::~PanelCard() = default;

void frameCard(Gtk::Box& frame, Gtk::Widget& card, int shadowRoom, const std::string& name,
               std::initializer_list<const char*> classes) {
  frame.append(card);
  card.set_margin(shadowRoom);
  card.set_hexpand(true);
  card.set_vexpand(true);
  // Without this, children would paint over the card's rounded corners.
  card.set_overflow(Gtk::Overflow::HIDDEN);
  card.set_name(name);
  for (const char* cssClass : classes) card.add_css_class(cssClass);
  setAccessibleModal(card, true);
}
