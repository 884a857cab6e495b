#pragma once
// The subscriptions page: one card with a row per filter list in the order of
// the settings, separators between rows, and the row that opens the form for
// a new list; Update in the header. It shows what it is given and changes no
// model itself.
#include <gtkmm.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/icons/TalvoIcon.h"
#include "contentblocking/AdBlockState.h"
#include "contentblocking/screen/AdBlockScreenHeader.h"
#include "contentblocking/screen/AdBlockSubscriptionRow.h"

class AdBlockSubscriptionsPage : public Gtk::Box {
public:
  explicit AdBlockSubscriptionsPage(AdBlockPageRequests& requests);
  ~AdBlockSubscriptionsPage() override;

  // editsSite: the screen edits one site, so status lines say so.
  void show(const std::vector<AdBlockSubscription>& subscriptions, const AdBlockSelection& selection,
            const std::set<std::string>& downloadingIDs, bool editsSite);
  void applyTexts();
  void setAccessibilityTextSize(bool large);
  AdBlockScreenHeader& header() { return header_; }

private:
  void rebuildRows(const std::vector<AdBlockSubscriptionRowValues>& rowValues);

  AdBlockPageRequests& requests;
  AdBlockHeaderButton updateButton;
  AdBlockScreenHeader header_;
  Gtk::ScrolledWindow scroller;
  Gtk::Box content{Gtk::Orientation::VERTICAL};
  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Box rowList{Gtk::Orientation::VERTICAL};
  std::vector<std::unique_ptr<AdBlockSubscriptionRow>> rows;
  std::vector<std::unique_ptr<Gtk::Box>> separators;
  bool largeText = false;

  Gtk::Button addButton;
  Gtk::Box addRow{Gtk::Orientation::HORIZONTAL, 16};
  TalvoIcon plusIcon{TalvoIconAsset::plus, 18};
  Gtk::Label addText;
  Gtk::Label addChevron;
};
