/*
 * Draws one entry of the tab overview and runs its two actions, select and close. bind() gives the
 * row an item and its presentation, and unbind() empties it, so one row can serve different
 * entries in turn. Buttons, context menu and activateMenuItem() all lead to runOnEntry(), which
 * acts on the item bound at that moment.
 */
#include "tabs/TabOverviewRow.h"

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "tabs/TabOverviewStyle.h"

namespace {

// The return after the switch covers a value outside the enum.
SystemSymbol entrySymbol(OverviewEntryIcon icon) {
  switch (icon) {
  case OverviewEntryIcon::globe: return SystemSymbol::globe;
  case OverviewEntryIcon::lock: return SystemSymbol::lock;
  case OverviewEntryIcon::book: return SystemSymbol::book;
  }
  return SystemSymbol::globe;
}

} // namespace

TabOverviewRow::TabOverviewRow(EntryAction select_, EntryAction close_)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 10), selectAction(std::move(select_)), closeAction(std::move(close_)) {
  property_accessible_role() = Gtk::Accessible::Role::LIST_ITEM;
  add_css_class("talvo-tabs-row");

  icon.add_css_class("talvo-tabs-entry-icon");
  icon.add_css_class("talvo-fg-mutedText");
  hideFromAccessibility(icon);
  title.set_name("tabs.entryTitle");
  title.add_css_class("talvo-tabs-entry-title");
  title.add_css_class("talvo-fg-text");
  subtitle.set_name("tabs.entrySubtitle");
  subtitle.add_css_class("talvo-tabs-entry-subtitle");
  subtitle.add_css_class("talvo-fg-mutedText");
  for (Gtk::Label* text : {&title, &subtitle}) {
    text->set_xalign(0);
    text->set_single_line_mode(true);
    text->set_ellipsize(Pango::EllipsizeMode::END);
  }
  texts.append(title);
  texts.append(subtitle);
  texts.set_hexpand(true);
  texts.set_margin_end(4);
  texts.set_valign(Gtk::Align::CENTER);
  showSymbol(checkmark, SystemSymbol::checkmark);
  checkmark.set_name("tabs.selectionMark");
  checkmark.add_css_class("talvo-fg-accent");
  hideFromAccessibility(checkmark);
  label.append(icon);
  label.append(texts);
  label.append(checkmark);
  select.set_child(label);
  select.set_hexpand(true);
  select.add_css_class("talvo-tabs-select");
  select.set_name("tabs.select");
  // The handlers look up the entry at click time, so they are connected once and not again at each
  // bind().
  select.signal_clicked().connect([this] { runOnEntry(selectAction); });

  showSymbol(close, SystemSymbol::close);
  close.add_css_class("flat");
  close.add_css_class("talvo-tabs-close");
  close.set_valign(Gtk::Align::CENTER);
  close.set_name("tabs.closeEntry");
  close.signal_clicked().connect([this] { runOnEntry(closeAction); });

  append(select);
  append(close);

  // The menu's "entry.open" and "entry.close" find these actions through the group name "entry"
  // inserted on the row.
  actions = Gio::SimpleActionGroup::create();
  actions->add_action("open", [this] { runOnEntry(selectAction); });
  actions->add_action("close", [this] { runOnEntry(closeAction); });
  insert_action_group("entry", actions);

  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  secondary->signal_pressed().connect([this](int, double x, double y) { popUpMenu(x, y); });
  add_controller(secondary);
  applyLanguage();
}

// The list owns its rows: the menu leaves before the row's widgets go.
TabOverviewRow::~TabOverviewRow() { releaseMenu(); }

// The widgets are left alone when the id and the presentation are both unchanged, but the item is
// stored in any case, so the actions get its latest data.
void TabOverviewRow::bind(const WindowOverviewItem& item, const OverviewEntryPresentation& shownAs) {
  const bool changed = !entry || entry->id() != item.id() || !presented || !(*presented == shownAs);
  entry = item;
  presented = shownAs;
  if (changed) applyPresentation();
}

void TabOverviewRow::unbind() {
  // The menu closes with the entry it was opened for, so it cannot act on the next one.
  if (menu) menu->popdown();
  entry.reset();
  presented.reset();
  set_name("");
}

void TabOverviewRow::applyLanguage() {
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  // The menu is made again, in the new language, at its next use.
  releaseMenu();
  menu.reset();
  // In the constructor nothing is bound yet, so the entry's part is skipped.
  if (presented) applyPresentation();
}

// Needs entry and presented, which bind() sets and unbind() clears together. Only the select hint
// is translated here; the other texts stay as given until the next bind().
void TabOverviewRow::applyPresentation() {
  set_name("tabs.desktop." + entry->id());
  showSymbol(icon, entrySymbol(presented->icon));
  title.set_text(presented->title);
  subtitle.set_text(presented->subtitle);
  checkmark.set_visible(presented->isSelected);
  setAccessibleLabel(select, presented->accessibilityLabel);
  setAccessibleDescription(select, presented->subtitle + "\n" + AppLanguage::localized("tabs.selectHint"));
  setAccessibleSelected(select, presented->isSelected);
  // The close button has the same label in all rows; the entry's title tells them apart.
  setAccessibleDescription(close, presented->title);
}

// The action runs from copies so that nothing of the row is needed once it
// has started (it may drop this row or bind it to another entry).
void TabOverviewRow::runOnEntry(const EntryAction& action) {
  // An unbound row ignores clicks and menu actions.
  if (!entry) return;
  const auto actionCopy = action;
  const auto itemCopy = *entry;
  actionCopy(itemCopy);
}

void TabOverviewRow::popUpMenu(double x, double y) {
  if (!entry) return;
  // The menu is made at its first use and then kept, so rows that never show one cost nothing.
  if (!menu) {
    auto model = Gio::Menu::create();
    model->append(AppLanguage::localized("collection.open"), "entry.open");
    model->append(AppLanguage::localized("common.close"), "entry.close");
    menu = std::make_unique<Gtk::PopoverMenu>(model);
    menu->set_has_arrow(false);
    // A popover attached this way is not removed by its parent, so releaseMenu() has to unparent
    // it.
    menu->set_parent(*this);
  }
  // Set on every opening, because the kept menu still points to the previous press.
  menu->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
  menu->popup();
}

// The parent check lets this run again, or before a menu exists, without effect.
void TabOverviewRow::releaseMenu() {
  if (menu && menu->get_parent()) menu->unparent();
}

// Takes the name without the group, "open" or "close", and runs the same handler as the menu item.
void TabOverviewRow::activateMenuItem(const Glib::ustring& name) { actions->activate_action(name); }
