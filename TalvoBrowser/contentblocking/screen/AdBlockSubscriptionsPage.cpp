/*
 * Lays out the subscriptions page and matches its rows to the lists it is given. Each call to show
 * turns the lists, the selection and the running downloads into one values struct per row, then
 * either updates the existing rows in place or rebuilds them all. Clicks go out through the
 * requests object, which the page and its rows hold by reference, so it must outlive them. The
 * page also remembers the text size, since rows can be created long after it was set.
 */
#include "contentblocking/screen/AdBlockSubscriptionsPage.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"

namespace {
constexpr int pageSides = 18;
constexpr int pageTop = 22;
constexpr int pageBottom = 28;
constexpr int addRowMinimumHeight = 58;
// The chevron is a fixed character, not a translated text.
constexpr const char* chevron = "\u203A";
} // namespace

// The header takes a pointer to the update button, so the button has to be declared before the
// header in the class: members are built in that order.
AdBlockSubscriptionsPage::AdBlockSubscriptionsPage(AdBlockPageRequests& owner)
    : Gtk::Box(Gtk::Orientation::VERTICAL), requests(owner),
      updateButton(std::string(l10nKey("adBlock.update")), "ad-block-update",
                   [this] { requests.updateSubscriptions(); }),
      header_(std::string(l10nKey("adBlock.subscriptions")),
              AdBlockHeaderBack{std::string(l10nKey("adBlock.title")), [this] { requests.showSettings(); }},
              {&updateButton}) {
  set_vexpand(true);
  append(header_);
  // The page never scrolls sideways, so the content has to fit the width; that is why long texts
  // are cut with an ellipsis.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  scroller.set_child(content);
  append(scroller);
  content.set_margin_start(pageSides);
  content.set_margin_end(pageSides);
  content.set_margin_top(pageTop);
  content.set_margin_bottom(pageBottom);

  card.add_css_class("talvo-adblock-card");
  card.set_name("ad-block-subscriptions");
  card.set_overflow(Gtk::Overflow::HIDDEN);
  card.set_valign(Gtk::Align::START);
  // Rows live in a box of their own, so a rebuild can remove and append them while the add button
  // stays last in the card.
  card.append(rowList);
  content.append(card);

  plusIcon.add_css_class("talvo-adblock-plus");
  plusIcon.set_valign(Gtk::Align::CENTER);
  addText.add_css_class("talvo-adblock-row-title");
  addText.set_xalign(0);
  addText.set_hexpand(true);
  addText.set_ellipsize(Pango::EllipsizeMode::END);
  addChevron.set_text(chevron);
  addChevron.add_css_class("talvo-adblock-chevron");
  addRow.add_css_class("talvo-adblock-add-row");
  addRow.set_size_request(-1, addRowMinimumHeight);
  addRow.append(plusIcon);
  addRow.append(addText);
  addRow.append(addChevron);
  addButton.set_child(addRow);
  addButton.add_css_class("talvo-adblock-plain");
  addButton.set_name("ad-block-add-subscription");
  addButton.signal_clicked().connect([this] { requests.openNewSubscription(); });
  card.append(addButton);
  applyTexts();
}

AdBlockSubscriptionsPage::~AdBlockSubscriptionsPage() = default;

void AdBlockSubscriptionsPage::show(const std::vector<AdBlockSubscription>& subscriptions,
                                    const AdBlockSelection& selection, const std::set<std::string>& downloadingIDs,
                                    bool editsSite) {
  std::vector<AdBlockSubscriptionRowValues> rowValues;
  rowValues.reserve(subscriptions.size());
  for (const auto& subscription : subscriptions) {
    rowValues.push_back(AdBlockSubscriptionRowValues{
        .subscription = subscription,
        .downloading = downloadingIDs.contains(subscription.id),
        .onInScope = selection.enabledSubscriptionIDs.contains(subscription.id),
        .editsSite = editsSite,
    });
  }
  // The same lists in the same order: rows change in place, so a press or an
  // open menu on one survives a download's progress.
  bool sameRows = rows.size() == rowValues.size();
  // The kind is compared as well as the id, because a row builds its delete controls only in its
  // constructor. Going from lists a, b to b, a forces a rebuild, while a new name for a only
  // updates its row. The comparison stops at the first difference.
  for (std::size_t i = 0; sameRows && i < rows.size(); ++i)
    sameRows =
        rows[i]->id() == rowValues[i].subscription.id && rows[i]->isCustom() == !rowValues[i].subscription.isBuiltIn;
  if (!sameRows) {
    // Rebuilt rows already start from the new values, so no update follows.
    rebuildRows(rowValues);
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->update(rowValues[i]);
}

void AdBlockSubscriptionsPage::rebuildRows(const std::vector<AdBlockSubscriptionRowValues>& rowValues) {
  // The vectors own these widgets, so they leave the box before clear destroys them.
  for (auto& row : rows) rowList.remove(*row);
  for (auto& separator : separators) rowList.remove(*separator);
  rows.clear();
  separators.clear();
  for (const auto& values : rowValues) {
    // A divider goes before each row but the first, so three rows get two dividers and an empty
    // list gets none.
    if (!rows.empty()) {
      auto separator = std::make_unique<Gtk::Box>();
      separator->add_css_class("talvo-adblock-divider");
      rowList.append(*separator);
      separators.push_back(std::move(separator));
    }
    auto row = std::make_unique<AdBlockSubscriptionRow>(values, requests);
    // A new row starts at the normal text size and would ignore the large setting without this
    // call.
    row->setAccessibilityTextSize(largeText);
    rowList.append(*row);
    rows.push_back(std::move(row));
  }
}

void AdBlockSubscriptionsPage::applyTexts() {
  header_.applyTexts();
  updateButton.applyTexts();
  const std::string add = AppLanguage::localized("adBlock.addSubscription");
  addText.set_text(add);
  setAccessibleLabel(addButton, add);
  // Rows built later fetch their texts in their own constructor.
  for (auto& row : rows) row->applyTexts();
}

void AdBlockSubscriptionsPage::setAccessibilityTextSize(bool large) {
  // Kept for the rows that a later rebuild creates.
  largeText = large;
  for (auto& row : rows) row->setAccessibilityTextSize(large);
}
