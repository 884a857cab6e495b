/*
 * Shows one custom engine as a row of two layers: a delete button at the bottom and, covering it,
 * a content button with logo, name, template and check mark. Clicking the content reports the
 * engine through chooseEngine(). The delete button and the context menu's "row.delete" action both
 * end in askDelete(), which reports through requestDelete(). The row keeps its own copy of the
 * profile and changes nothing but its own display; the owner answers by calling setSelected() or
 * by replacing the row.
 */
#include "search/settings/TalvoCustomSearchEngineRow.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "search/settings/SearchSettingsStyle.h"

// The logo is built from the profile member, not from the moved-from argument, so profile has to
// stay declared before logoView in the class.
TalvoCustomSearchEngineRow::TalvoCustomSearchEngineRow(SearchEngineProfile engine, bool isSelected,
                                                       TalvoCustomSearchEngineRowOwner& rowOwner,
                                                       std::shared_ptr<SearchEngineIconLoader> loader)
    : profile(std::move(engine)), selected(isSelected), owner(rowOwner), logoView(profile, std::move(loader)) {
  installSearchSettingsStyle();
  // A width of -1 leaves the width to the layout, while the height of 58 is a minimum.
  set_size_request(-1, height);
  set_hexpand(true);
  set_overflow(Gtk::Overflow::HIDDEN);
  add_css_class("search-custom-row");

  // Beneath the content: only reachable through accessibility while the
  // content covers it.
  deleteIcon.set_size_request(21, 21);
  deleteIcon.set_halign(Gtk::Align::CENTER);
  deleteIcon.set_valign(Gtk::Align::CENTER);
  deleteBase.set_child(deleteIcon);
  deleteBase.add_css_class("search-delete");
  deleteBase.set_size_request(46, 46);
  deleteBase.set_valign(Gtk::Align::CENTER);
  deleteBase.set_halign(Gtk::Align::END);
  deleteBase.set_hexpand(true);
  deleteBase.set_name("searchSettings.delete." + profile.id);
  deleteBase.signal_clicked().connect([this] { askDelete(); });
  deleteBase.set_margin_end(8);
  deleteLayer.append(deleteBase);
  set_child(deleteLayer);

  logoView.set_size_request(28, 28);
  logoView.set_valign(Gtk::Align::CENTER);
  name.set_name("searchSettings.engineName");
  name.set_text(profile.name);
  name.add_css_class("search-custom-name");
  name.set_xalign(0);
  name.set_single_line_mode(true);
  name.set_ellipsize(Pango::EllipsizeMode::END);
  templateText.set_name("searchSettings.engineTemplate");
  templateText.set_text(profile.searchURLTemplate);
  templateText.add_css_class("search-custom-template");
  templateText.set_xalign(0);
  templateText.set_single_line_mode(true);
  templateText.set_ellipsize(Pango::EllipsizeMode::END);
  texts.set_hexpand(true);
  texts.set_valign(Gtk::Align::CENTER);
  texts.append(name);
  texts.append(templateText);
  check.set_name("searchSettings.check");
  check.set_text("\u2713");
  check.add_css_class("search-check");
  // The check mark is hidden from assistive technology as decoration; setSelected() reports the
  // selection on the content button instead.
  check.property_accessible_role() = Gtk::Accessible::Role::PRESENTATION;
  contentRow.set_margin_start(16);
  contentRow.set_margin_end(18);
  contentRow.append(logoView);
  contentRow.append(texts);
  contentRow.append(check);
  content.set_child(contentRow);
  content.add_css_class("search-custom-content");
  content.set_name("searchSettings.engine." + profile.id);
  content.set_hexpand(true);
  content.set_vexpand(true);
  content.signal_clicked().connect([this] { contentClicked(); });
  add_overlay(content);
  // An overlay normally takes its size from its main child, here the delete layer. Measuring the
  // content too keeps the row tall enough for the name and template.
  set_measure_overlay(content, true);
  setAccessibleLabel(content, profile.name);
  setAccessibleDescription(content, profile.searchURLTemplate);

  actions = Gio::SimpleActionGroup::create();
  actions->add_action("delete", [this] { askDelete(); });
  // Installing the group under the prefix "row" is what lets the menu item "row.delete" find the
  // action; the prefix here and in applyTexts() must match.
  insert_action_group(actionGroupName, actions);
  // The delete layer spans the whole row, so pointer positions on the row
  // are positions on it too; a box lays out its popover properly.
  contextMenu.set_parent(deleteLayer);
  contextMenu.set_has_arrow(false);
  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  // The lambda holds a plain pointer to the gesture. A counted reference would make the gesture
  // keep itself alive through its own handler.
  secondary->signal_pressed().connect([this, gesture = secondary.get()](int, double x, double y) {
    // Claiming the press keeps other gestures on the row from acting on it too.
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    contextMenu.set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
    popupContextMenu();
  });
  add_controller(secondary);
  auto longPress = Gtk::GestureLongPress::create();
  longPress->signal_pressed().connect([this](double x, double y) {
    contextMenu.set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
    popupContextMenu();
  });
  add_controller(longPress);
  auto keys = Gtk::ShortcutController::create();
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("Menu|<Shift>F10"),
                                           Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                             // A key press has no pointer position, so the menu
                                             // points at the middle of the row: 300, 29 for a row
                                             // of 600 by 58.
                                             contextMenu.set_pointing_to(
                                                 Gdk::Rectangle(get_width() / 2, get_height() / 2, 1, 1));
                                             popupContextMenu();
                                             return true;
                                           })));
  add_controller(keys);

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  setSelected(selected);
}

// A popover attached with set_parent() has to be detached by hand while its parent still exists,
// and deleteLayer is destroyed only after this body. The language connection goes first, so
// applyTexts() can't run on a row being taken down.
TalvoCustomSearchEngineRow::~TalvoCustomSearchEngineRow() {
  languageConnection.reset();
  contextMenu.unparent();
}

// A menu item's label is fixed once it is appended, so a language change builds a new model and
// swaps it in.
void TalvoCustomSearchEngineRow::applyTexts() {
  const std::string deleteText = AppLanguage::localized("common.delete");
  setAccessibleLabel(deleteBase, deleteText);
  auto menu = Gio::Menu::create();
  menu->append(deleteText, std::string(actionGroupName) + ".delete");
  contextMenu.set_menu_model(menu);
}

// Keeps the flag, the visible check mark and the accessible state in step; change the selection
// through here and not through the field.
void TalvoCustomSearchEngineRow::setSelected(bool isSelected) {
  selected = isSelected;
  check.set_visible(selected);
  setAccessibleSelected(content, selected);
}

// Hands over a local copy, so the reference stays valid during the call even if the owner drops
// this row.
void TalvoCustomSearchEngineRow::askDelete() {
  const SearchEngineProfile engine = profile;
  owner.requestDelete(engine);
}

// Opens at the rectangle last given to set_pointing_to(), which is why the handlers set it just
// before calling this.
void TalvoCustomSearchEngineRow::popupContextMenu() { contextMenu.popup(); }

// With didDrag false and offset 0, their starting values, both early returns are passed and the
// click selects the engine.
void TalvoCustomSearchEngineRow::contentClicked() {
  if (didDrag) return;
  if (offset < 0) {
    offset = 0;
    isDeleteRevealed = false;
    return;
  }
  // A copy: the owner may rebuild its rows, this one included, while selecting.
  const SearchEngineProfile engine = profile;
  owner.chooseEngine(engine);
}
