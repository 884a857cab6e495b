/*
 * Builds one row of the subscriptions list and keeps its widgets in step with a single values
 * struct. User actions change nothing here: the switch, the click on the label and the ways to
 * delete go out through the requests object, and the row shows a new state only when update brings
 * new values. Both update and applyTexts end in refresh, which derives the texts, the switch and
 * the delete controls from those values. Delete controls are built once, in the constructor, and
 * only for a list that is not built in.
 */
#include "contentblocking/screen/AdBlockSubscriptionRow.h"

#include "app/style/Accessibility.h"
#include "contentblocking/AdBlockSubscriptionAddress.h"
#include "contentblocking/screen/AdBlockSubscriptionStatus.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int rowSpacing = 16;
constexpr int deleteButtonSize = 32;
constexpr int deleteIconSize = 18;
constexpr int secondaryButton = 3;
// The press that asks for deletion: the desktop's long-press time (0.5 s by default), once.
constexpr double longPressDelayFactor = 1.0;

// Pango needs both wrapping and ellipsizing for a line count to apply, so a limit of 1 turns
// wrapping off and a limit of 2 turns it on. Longer text ends in an ellipsis.
void setLineLimit(Gtk::Label& label, int lines) {
  label.set_wrap(lines > 1);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_lines(lines);
  label.set_ellipsize(Pango::EllipsizeMode::END);
  // Never let a long name widen the panel: the label takes what the row leaves.
  label.set_max_width_chars(1);
}

} // namespace

// The callbacks read the values member when they fire, so after an update they send the current
// subscription, not the one the row was built with. The requests object is held by reference and
// must outlive the row.
AdBlockSubscriptionRow::AdBlockSubscriptionRow(AdBlockSubscriptionRowValues values_, AdBlockPageRequests& owner)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, rowSpacing), values(std::move(values_)), requests(owner),
      toggle(false, true, [this](bool value) { requests.setSubscription(values.subscription.id, value); }) {
  const std::string& id = values.subscription.id;
  add_css_class("talvo-adblock-subscription-row");
  set_size_request(-1, minimumHeight);

  // Markup stays off because list names and addresses may hold characters such as & or <, which
  // must show as they are.
  for (Gtk::Label* text : {&title, &status, &insecureNote}) {
    text->set_xalign(0);
    text->set_use_markup(false);
    text->set_hexpand(true);
  }
  title.add_css_class("talvo-adblock-row-title");
  status.add_css_class("talvo-adblock-row-note");
  insecureNote.add_css_class("talvo-adblock-insecure");
  insecureNote.set_name("ad-block-insecure-source-" + id);
  setLineLimit(insecureNote, 1);
  labelColumn.set_valign(Gtk::Align::CENTER);
  labelColumn.append(title);
  labelColumn.append(status);
  labelColumn.append(insecureNote);
  label.set_child(labelColumn);
  label.add_css_class("talvo-adblock-plain");
  label.set_name("ad-block-subscription-row-" + id);
  label.set_hexpand(true);
  label.set_valign(Gtk::Align::FILL);
  label.signal_clicked().connect([this] { requests.downloadIfMissing(values.subscription); });
  // A held press asks for deletion and takes the press, so no click follows it.
  auto longPress = Gtk::GestureLongPress::create();
  longPress->set_delay_factor(longPressDelayFactor);
  longPress->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The lambda holds a plain pointer: a counted reference to the gesture inside its own signal
  // would keep it alive for good. The label owns the gesture once it is added.
  longPress->signal_pressed().connect([this, gesture = longPress.get()](double, double) {
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    askDelete();
  });
  label.add_controller(longPress);
  append(label);

  toggle.set_name("ad-block-subscription-switch-" + id);
  append(toggle);

  if (isCustom()) {
    deleteBar.add_css_class("talvo-adblock-delete-bar");
    deleteBar.set_valign(Gtk::Align::CENTER);
    deleteBar.set_halign(Gtk::Align::CENTER);
    deleteBar.set_hexpand(true);
    // The bar centres by expanding; that must not spread to the row.
    deleteIcon.set_hexpand(false);
    deleteIcon.add_css_class("talvo-adblock-delete-icon");
    deleteIcon.set_size_request(deleteIconSize, deleteIconSize);
    deleteIcon.set_halign(Gtk::Align::CENTER);
    deleteIcon.set_valign(Gtk::Align::CENTER);
    deleteIcon.append(deleteBar);
    deleteButton.set_child(deleteIcon);
    deleteButton.add_css_class("talvo-adblock-plain");
    deleteButton.add_css_class("talvo-adblock-delete");
    deleteButton.set_name("ad-block-delete-subscription-" + id);
    deleteButton.set_size_request(deleteButtonSize, deleteButtonSize);
    deleteButton.set_valign(Gtk::Align::CENTER);
    deleteButton.signal_clicked().connect([this] { askDelete(); });
    append(deleteButton);

    menuDelete.set_child(menuDeleteText);
    menuDelete.add_css_class("flat");
    menuDelete.add_css_class("talvo-adblock-menu-delete");
    menuDelete.set_name("ad-block-delete-subscription-menu-" + id);
    // The menu closes first, so it is not left open over the confirmation.
    menuDelete.signal_clicked().connect([this] {
      menu.popdown();
      askDelete();
    });
    menu.set_child(menuDelete);
    menu.set_has_arrow(false);
    // A popover attached with set_parent is not a normal child, so the destructor has to detach
    // it.
    menu.set_parent(*this);
    auto secondary = Gtk::GestureClick::create();
    secondary->set_button(secondaryButton);
    // The gesture sits on the row, which is also the menu's parent, so x and y need no conversion.
    secondary->signal_pressed().connect([this](int, double x, double y) {
      menu.set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
      openMenu();
    });
    add_controller(secondary);
  }
  setAccessibilityTextSize(false);
  // This first fill is needed because update returns early when it is given the values the row
  // already holds.
  applyTexts();
}

AdBlockSubscriptionRow::~AdBlockSubscriptionRow() {
  // A built-in list's row never attached the menu, hence the test.
  if (menu.get_parent()) menu.unparent();
}

void AdBlockSubscriptionRow::update(AdBlockSubscriptionRowValues next) {
  if (next == values) return;
  values = std::move(next);
  refresh();
}

void AdBlockSubscriptionRow::openMenu() {
  // Without this test a built-in row would pop up a menu that has no parent.
  if (!isCustom()) return;
  menu.popup();
}

void AdBlockSubscriptionRow::askDelete() {
  // A long press reaches here even while the list downloads; the confirmation cancels it first.
  if (isCustom()) requests.askDelete(values.subscription);
}

void AdBlockSubscriptionRow::applyTexts() {
  const std::string deleteText = AppLanguage::localized("adBlock.deleteSubscription");
  setAccessibleLabel(deleteButton, deleteText);
  palvik::setTooltip(deleteButton, deleteText);
  menuDeleteText.set_text(deleteText);
  insecureNote.set_text(AppLanguage::localized("adBlock.insecureSource"));
  // The status line is localised too, so a language change has to rebuild it as well.
  refresh();
}

void AdBlockSubscriptionRow::setAccessibilityTextSize(bool large) {
  setLineLimit(title, large ? 2 : 1);
  setLineLimit(status, large ? 2 : 1);
}

void AdBlockSubscriptionRow::refresh() {
  const auto& subscription = values.subscription;
  title.set_text(adBlockSubscriptionTitle(subscription));
  status.set_text(adBlockSubscriptionStatusLine(subscription, values.downloading, values.editsSite));
  insecureNote.set_visible(isInsecureAdBlockSubscriptionAddress(subscription.url));
  // This reads the two labels back, so it must come after both texts are set.
  setAccessibleLabel(label, title.get_text() + ", " + status.get_text());
  // The switch shows on during a download even if the list is off in the edited scope.
  toggle.setOn(values.onInScope || values.downloading);
  // The stored name, even when empty: the title falls back to the address, the switch does not.
  toggle.setAccessibleTitle(subscription.name);
  deleteButton.set_sensitive(!values.downloading);
  menuDelete.set_sensitive(!values.downloading);
}
