#pragma once
// The form for a filter list of the user's own: a title and an address in
// one card, a footer, and Save in the header, usable only while the address
// is an http or https URL with a host. Return saves nothing. The texts stay
// while the screen is open; Save empties them.
#include <gtkmm.h>

#include <optional>
#include <string>

#include "contentblocking/screen/AdBlockPageRequests.h"
#include "contentblocking/screen/AdBlockScreenHeader.h"
#include "foundation/URL.h"

class AdBlockNewSubscriptionPage : public Gtk::Box {
public:
  // Save hands the list on and goes back to the subscriptions by itself.
  explicit AdBlockNewSubscriptionPage(AdBlockPageRequests& requests);

  std::optional<foundation::URL> candidateURL() const;
  void save();
  void applyTexts();
  AdBlockScreenHeader& header() { return header_; }
  Gtk::Entry& titleField() { return titleField_; }
  bool canSave() const { return saveButton.get_sensitive(); }

private:
  void refreshSave();

  AdBlockPageRequests& requests;
  AdBlockHeaderButton saveButton;
  AdBlockScreenHeader header_;
  Gtk::ScrolledWindow scroller;
  Gtk::Box content{Gtk::Orientation::VERTICAL, 14};
  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Entry titleField_;
  Gtk::Box divider;
  Gtk::Entry urlField_;
  Gtk::Label footer;
};
