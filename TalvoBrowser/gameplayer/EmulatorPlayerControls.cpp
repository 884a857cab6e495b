/*
 * Builds the player's buttons, slot picker and popover menu once and wires their presses to the
 * owner interface. Values flow the other way: update() stores them, asks playerControlStates()
 * what each control shows and paints the result. A press changes no icon or title here by itself;
 * those follow when the owner calls update() again. The last values are kept so that applyTexts()
 * can repaint in a new language without the session.
 */
#include "gameplayer/EmulatorPlayerControls.h"

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "gameplayer/EmulatorPlayerText.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace gameplayer {

namespace {

constexpr int barIconSize = 32;
constexpr int controlMinimumSize = 32;
constexpr int playbackSpacing = 2;
constexpr int slotRowSpacing = 2;
constexpr std::string_view menuIcon = "view-more-symbolic";

void prepare(Gtk::Button& button, const char* name) {
  button.set_name(name);
  button.set_focus_on_click(false);
  button.add_css_class("flat");
  button.add_css_class("talvo-emulator-control");
}

// An icon-only button has no text of its own, so the title serves as both its accessible name and
// its tooltip.
void showState(Gtk::Button& button, Gtk::Image& image, const EmulatorPlayerControlState& state) {
  showThemeIcon(image, state.iconName);
  const std::string title = AppLanguage::localized(state.titleKey);
  setAccessibleLabel(button, title);
  palvik::setTooltip(button, title);
  button.set_sensitive(state.enabled);
}

} // namespace

EmulatorPlayerControls::EmulatorPlayerControls(EmulatorPlayerControlsOwner& player) : actions(player) {
  prepare(close, "emulator.close");
  close.set_child(makeSymbolImage(SystemSymbol::close));
  close.set_size_request(barIconSize, barIconSize);
  close.set_valign(Gtk::Align::CENTER);
  close.signal_clicked().connect([this] { press(&EmulatorPlayerControlsOwner::closePlayer, false); });

  menu.set_name("emulator.menu");
  menu.set_focus_on_click(false);
  menu.add_css_class("flat");
  menu.add_css_class("talvo-emulator-control");
  menu.set_icon_name(std::string(menuIcon));
  menu.set_size_request(barIconSize, barIconSize);
  menu.set_valign(Gtk::Align::CENTER);
  menu.set_popover(popover);
  popover.set_child(menuColumn);
  for (std::size_t i = 0; i < menuItems.size(); ++i) {
    auto& item = menuItems[i];
    item.add_css_class("flat");
    item.set_focus_on_click(false);
    if (auto* label = dynamic_cast<Gtk::Label*>(item.get_child())) label->set_xalign(0);
    menuColumn.append(item);
  }
  // The indexes follow the order of the menu array filled in playerControlStates(); change both
  // together, or an item would show one action and run another.
  menuItems[0].signal_clicked().connect([this] { press(&EmulatorPlayerControlsOwner::togglePause, true); });
  menuItems[1].signal_clicked().connect([this] { press(&EmulatorPlayerControlsOwner::toggleMute, true); });
  menuItems[2].signal_clicked().connect([this] { press(&EmulatorPlayerControlsOwner::saveSlot, true); });
  menuItems[3].signal_clicked().connect([this] { press(&EmulatorPlayerControlsOwner::loadSlot, true); });
  menuItems[4].signal_clicked().connect([this] { press(&EmulatorPlayerControlsOwner::showLicenses, true); });

  playback.set_spacing(playbackSpacing);
  playback.set_valign(Gtk::Align::CENTER);
  const std::array<std::pair<Gtk::Button*, Gtk::Image*>, 4> buttons{
      {{&pause, &pauseIcon}, {&sound, &soundIcon}, {&save, &saveIcon}, {&load, &loadIcon}}};
  prepare(pause, "emulator.pause");
  prepare(sound, "emulator.sound");
  prepare(save, "emulator.save");
  prepare(load, "emulator.load");
  for (const auto& [button, image] : buttons) {
    button->set_child(*image);
    button->set_size_request(controlMinimumSize, controlMinimumSize);
    button->set_valign(Gtk::Align::CENTER);
  }
  pause.signal_clicked().connect([this] { press(&EmulatorPlayerControlsOwner::togglePause, false); });
  sound.signal_clicked().connect([this] { press(&EmulatorPlayerControlsOwner::toggleMute, false); });
  save.signal_clicked().connect([this] { press(&EmulatorPlayerControlsOwner::saveSlot, false); });
  load.signal_clicked().connect([this] { press(&EmulatorPlayerControlsOwner::loadSlot, false); });

  slotColumn.set_spacing(slotRowSpacing);
  slotColumn.set_halign(Gtk::Align::CENTER);
  slotColumn.set_valign(Gtk::Align::CENTER);
  slotCaption.add_css_class("caption");
  slotCaption.set_single_line_mode(true);
  slotColumn.append(slotCaption);
  slotSegments.set_name("emulator.slot");
  slotSegments.add_css_class("linked");
  slotSegments.set_halign(Gtk::Align::CENTER);
  for (std::int64_t slot = 1; slot <= slotCount; ++slot) {
    auto& segment = slots[std::size_t(slot - 1)];
    segment.set_focus_on_click(false);
    // The group makes the segments exclusive, like radio buttons; the first has nothing to join.
    if (slot > 1) segment.set_group(slots[0]);
    segment.signal_toggled().connect([this, slot] {
      // Moving from slot 1 to slot 2 toggles both segments; the one let go is inactive and returns
      // here, so only selectSlot(2) goes out.
      if (updating || !slots[std::size_t(slot - 1)].get_active()) return;
      actions.selectSlot(slot);
    });
    slotSegments.append(segment);
  }
  slotColumn.append(slotSegments);
  playback.append(pause);
  playback.append(sound);
  playback.append(slotColumn);
  playback.append(save);
  playback.append(load);
  applyTexts();
  // Until the owner's first update() the values are the defaults, not ready, so the playback group
  // is off and licences is the one menu item that works.
  update(values);
}

// Takes the owner's method as a member pointer, so the buttons and menu items share one path. The
// popover closes before the call, and nothing of this object is touched after it.
void EmulatorPlayerControls::press(void (EmulatorPlayerControlsOwner::*action)(), bool closesMenu) {
  if (closesMenu) popover.popdown();
  (actions.*action)();
}

void EmulatorPlayerControls::applyTexts() {
  const std::string close_ = AppLanguage::localized("common.close");
  setAccessibleLabel(close, close_);
  palvik::setTooltip(close, close_);
  const std::string menuTitle = AppLanguage::localized("emulator.menu");
  setAccessibleLabel(menu, menuTitle);
  palvik::setTooltip(menu, menuTitle);
  slotCaption.set_text(AppLanguage::localized("emulator.slot"));
  setAccessibleLabel(slotSegments, AppLanguage::localized("emulator.slot"));
  for (std::int64_t slot = 1; slot <= slotCount; ++slot) slots[std::size_t(slot - 1)].set_label(slotNumberText(slot));
  // The pause and sound titles depend on the state, and update() also sets the menu labels, so
  // translating them takes a repaint with the stored values.
  update(values);
}

void EmulatorPlayerControls::update(const EmulatorPlayerSessionValues& next) {
  values = next;
  states = playerControlStates(values);
  showState(pause, pauseIcon, states.pause);
  showState(sound, soundIcon, states.sound);
  showState(save, saveIcon, states.save);
  showState(load, loadIcon, states.load);
  slotSegments.set_sensitive(states.slotPickerEnabled);
  // set_active() emits toggled when a segment changes, and the flag keeps that from going back to
  // the owner as the user's choice.
  updating = true;
  // Slots count from 1 and the array from 0: slot 3 is slots[2]. A number outside 1 to 3 leaves
  // the present choice alone instead of indexing past the array.
  if (values.selectedSlot >= 1 && values.selectedSlot <= slotCount)
    slots[std::size_t(values.selectedSlot - 1)].set_active(true);
  updating = false;
  for (std::size_t i = 0; i < menuItems.size(); ++i) {
    menuItems[i].set_label(AppLanguage::localized(states.menu[i].titleKey));
    // The label child exists once set_label() has run, so the left alignment has to follow it.
    if (auto* label = dynamic_cast<Gtk::Label*>(menuItems[i].get_child())) label->set_xalign(0);
    menuItems[i].set_sensitive(states.menu[i].enabled);
  }
}

} // namespace gameplayer
