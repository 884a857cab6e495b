#pragma once
// The form for a filter list of the user's own: a title and an address in
// one card, a footer, and Save in the header, usable only while the address
// is an http or https URL with a host. Return saves nothing. The texts stay
// while the screen is open; Save empties them.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "contentblocking/screen/AdBlockScreenHeader.h"
#include "foundation/URL.h"

struct AdBlockNewSubscriptionPageActions {
  std::function<void()> back;
  // The trimmed title and the address; the page then goes back by itself.
  std::function<void(const std::string&, const foundation::URL&)> save;
};

class AdBlockNewSubscriptionPage : public Gtk::Box {
public:
  explicit AdBlockNewSubscriptionPage(AdBlockNewSubscriptionPageActions actions);

  std::optional<foundation::URL> candidateURL() const;
  void save();
  void applyTexts();
  AdBlockScreenHeader& header() { return header_; }
  Gtk::Entry& titleField() { return titleField_; }
  bool canSave() const { return saveButton.get_sensitive(); }

private:
  void refreshSave();

  AdBlockNewSubscriptionPageActions actions;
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
