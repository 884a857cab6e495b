#pragma once
// One row of the subscriptions page: the list's title and status line (a
// click downloads a list that has no copy yet), its switch for the edited
// scope and, for the user's own lists, a delete button, a context-menu entry
// and a long press that ask for the delete confirmation.
#include <gtkmm.h>

#include <string>

#include "contentblocking/AdBlockState.h"
#include "contentblocking/screen/AdBlockPageRequests.h"
#include "contentblocking/screen/TalvoAdBlockSwitch.h"

struct AdBlockSubscriptionRowValues {
  AdBlockSubscription subscription;
  bool downloading = false;
  bool onInScope = false;
  bool editsSite = false;
  bool operator==(const AdBlockSubscriptionRowValues&) const = default;
};

class AdBlockSubscriptionRow : public Gtk::Box {
public:
  static constexpr int minimumHeight = 72;

  AdBlockSubscriptionRow(AdBlockSubscriptionRowValues values, AdBlockPageRequests& requests);
  ~AdBlockSubscriptionRow() override;

  void update(AdBlockSubscriptionRowValues values);
  void applyTexts();
  // Title and status take 2 lines at accessibility text sizes, else 1.
  void setAccessibilityTextSize(bool large);
  const std::string& id() const { return values.subscription.id; }
  bool isCustom() const { return !values.subscription.isBuiltIn; }
  // The context menu, as a secondary click opens it.
  void openMenu();

private:
  void refresh();
  void askDelete();

  AdBlockSubscriptionRowValues values;
  AdBlockPageRequests& requests;
  Gtk::Button label;
  Gtk::Box labelColumn{Gtk::Orientation::VERTICAL, 3};
  Gtk::Label title;
  Gtk::Label status;
  Gtk::Label insecureNote;
  TalvoAdBlockSwitch toggle;
  Gtk::Button deleteButton;
  Gtk::Box deleteIcon;
  Gtk::Box deleteBar;
  Gtk::Popover menu;
  Gtk::Button menuDelete;
  Gtk::Label menuDeleteText;
};
