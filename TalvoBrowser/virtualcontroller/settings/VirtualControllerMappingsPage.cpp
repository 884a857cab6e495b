/*
 * Shows the controller profile as a form and passes each edit to the model's profile editing.
 * Widgets hold no state of their own: update() fills them from the model after an edit and
 * whenever the model signals a change, and the updating flag keeps those programmatic changes from
 * being taken for user input. The dead zone is the exception, as deadzone_ follows the slider
 * while it moves and reaches the model only on commit. Choosing keys and opening a button's
 * settings are left to the owner.
 */
#include "virtualcontroller/settings/VirtualControllerMappingsPage.h"

#include <algorithm>
#include <set>

#include "language/LocalizationKey.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

namespace {

constexpr int pageSpacing = 16;
constexpr int rowSpacing = 6;
// The direction rows are created, and so shown, in this order.
constexpr std::array<VirtualControllerJoystickDirection, 4> directions{
    VirtualControllerJoystickDirection::up, VirtualControllerJoystickDirection::down,
    VirtualControllerJoystickDirection::left, VirtualControllerJoystickDirection::right};

// Swaps all items in one splice, so the drop-down keeps its list object and sees a single change.
// Replacing items can move the selection, so the selected index must be set afterwards, as
// update() does.
void setStrings(const Glib::RefPtr<Gtk::StringList>& list, const std::vector<Glib::ustring>& strings) {
  list->splice(0, list->get_n_items(), strings);
}

// Without a value only the label is updated. Both calls take a variable argument list, which has
// to end with -1.
void setAccessible(Gtk::Widget& widget, const std::string& label, const std::string& value = {}) {
  if (value.empty())
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
  else
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(),
                                   GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, value.c_str(), -1);
}

} // namespace

// Builds the widgets mostly without texts, since update() supplies the localized ones and runs
// again when the language changes. Handlers write this->model because the plain name would mean
// the constructor parameter, which they do not capture.
VirtualControllerMappingsPage::VirtualControllerMappingsPage(VirtualControllerSessionModel& model,
                                                             VirtualControllerMappingsPageOwner& pageOwner)
    : Gtk::Box(Gtk::Orientation::VERTICAL, pageSpacing), model(model), owner(pageOwner),
      stickSize(model, std::string(VirtualControllerSessionState::joystickControlID), {}),
      deadzoneScale(
          {ControllerJoystickParameters::minimumDeadzone, ControllerJoystickParameters::maximumDeadzone,
           controllersettings::deadzoneStep},
          [this](double value) {
            // While the slider moves, only the local value and its label follow. The model is left
            // alone until the commit, so one drag makes one profile edit.
            deadzone_ = value;
            deadzoneLabel.set_text(
                VirtualControllerLocalization::string("controller.centerDeadZone",
                                                      this->model.configuration().languageTag) +
                " " +
                controllersettings::deadzonePercentText(deadzone_, VirtualControllerLocalization::normalizedLanguageTag(
                                                                       this->model.configuration().languageTag)));
          },
          [this](double) { commitDeadzone(); }) {
  set_name("virtualController.mappingsPage");
  append(stickSize);

  // Direction section.
  directionModeNames = Gtk::StringList::create({"", ""});
  // The list is created with two entries because update() compares and selects indexes 0 and 1.
  // Index 0 is the stick and index 1 the pad.
  directionMode.set_model(directionModeNames);
  directionMode.set_name("virtualController.directionMode");
  directionMode.property_selected().signal_changed().connect([this] {
    // update() sets the selection itself, which emits this same signal. Without the check, a
    // refresh would write to the model and start another refresh.
    if (updating) return;
    // With nothing selected GTK reports the largest unsigned value, so the index is capped: 0
    // stays 0, and 4294967295 becomes 1 instead of reading past the array.
    const auto mode = allControllerDirectionModes[std::min<std::size_t>(directionMode.get_selected(), 1)];
    if (this->model.expandedControlsEnabled() && mode != this->model.profile().directionMode)
      this->model.profileEditing().setDirectionMode(mode);
    // Runs even if the mode was not passed on or not accepted, so the drop-down returns to what
    // the profile really holds.
    update();
  });
  directionModeLabel.set_xalign(0);
  directionSection.addRow(makeSpreadRow(directionModeLabel, directionMode));

  orientationNames = Gtk::StringList::create({"", ""});
  orientation.set_model(orientationNames);
  orientation.set_name("virtualController.buttonOrientation");
  orientation.property_selected().signal_changed().connect([this] {
    if (updating) return;
    // The index is capped as for the direction mode, and the update() that follows shows the
    // orientation the profile has after the call.
    this->model.profileEditing().setButtonOrientation(
        allControllerButtonOrientations[std::min<std::size_t>(orientation.get_selected(), 1)]);
    update();
  });
  orientationLabel.set_xalign(0);
  // The list row is kept, not just its content, so that update() can hide the whole line without
  // leaving an empty row in the frame.
  orientationListRow = &directionSection.addRow(makeSpreadRow(orientationLabel, orientation));

  wasd.set_label("WASD");
  wasd.add_css_class("flat");
  wasd.set_name("virtualController.preset.wasd");
  // The argument picks the preset: false for WASD, true for the arrow keys.
  wasd.signal_clicked().connect([this] { this->model.profileEditing().applyDirectionPreset(false); });
  arrows.add_css_class("flat");
  arrows.set_name("virtualController.preset.arrows");
  arrows.signal_clicked().connect([this] { this->model.profileEditing().applyDirectionPreset(true); });
  presetListRow = &directionSection.addRow(makeSpreadRow(wasd, arrows));

  for (const auto direction : directions) {
    auto& title = makeRowLabel();
    auto* binding = Gtk::make_managed<Gtk::Label>();
    binding->add_css_class("dim-label");
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("flat");
    button->set_name("virtualController.direction." + std::string(toRaw(direction)));
    button->set_child(makeSpreadRow(title, *binding));
    button->signal_clicked().connect(
        [this, direction] { owner.chooseKeys(VirtualControllerKeyTarget::stick(direction)); });
    directionSection.addRow(*button).set_margin(0);
    // Title and binding labels are kept so that update() can refill them in place; these four rows
    // are never rebuilt.
    directionRows.push_back({direction, &title, binding});
  }

  deadzoneLabel.set_xalign(0);
  deadzoneScale.set_name("virtualController.deadzone");
  deadzoneBox.set_spacing(rowSpacing);
  deadzoneBox.append(deadzoneLabel);
  deadzoneBox.append(deadzoneScale);
  dpadHint.set_name("virtualController.dpadHint");
  dpadHint.add_css_class("caption");
  dpadHint.add_css_class("dim-label");
  dpadHint.set_xalign(0);
  dpadHint.set_wrap(true);
  // Slider and hint share one row, and update() shows one or the other depending on the direction
  // mode.
  auto& deadzoneRow = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  deadzoneRow.append(deadzoneBox);
  deadzoneRow.append(dpadHint);
  directionSection.addRow(deadzoneRow);
  append(directionSection);

  // Action buttons.
  buttonHeaderTitle.add_css_class("heading");
  buttonHeaderTitle.set_xalign(0);
  buttonHeaderTitle.set_hexpand(true);
  buttonCount.set_name("virtualController.actionButtonCount");
  buttonHeader.append(buttonHeaderTitle);
  buttonHeader.append(buttonCount);
  // This section uses its own header line, because it needs the count beside the title. It goes in
  // front of the built-in header label, which stays hidden as long as setHeader is not called on
  // this section.
  buttonSection.prepend(buttonHeader);
  noButtons.set_name("virtualController.noActionButtons");
  noButtons.add_css_class("dim-label");
  noButtons.set_xalign(0);
  noButtons.set_wrap(true);
  // The "no buttons" row and the list row both exist from the start, and update() shows exactly
  // one of them.
  noButtonsRow = &buttonSection.addRow(noButtons);
  buttonListRow = &buttonSection.addRow(buttonList);
  // Takes back the padding addRow has just put on the list, so the buttons inside reach the edge
  // of the row.
  buttonListRow->get_child()->set_margin(0);
  addButton.set_name("virtualController.addActionButton");
  addButton.signal_clicked().connect([this] { addActionButton(); });
  buttonSection.addRow(addButton);
  append(buttonSection);

  // Compatibility.
  legacyKeyCode.set_name("virtualController.legacyKeyCode");
  legacyKeyCode.set_valign(Gtk::Align::CENTER);
  // Same pattern as the drop-downs: ignore changes made by update(), pass the user's choice on,
  // then show the state the model reports.
  legacyKeyCode.property_active().signal_changed().connect([this] {
    if (updating) return;
    this->model.profileEditing().setLegacyKeyCodeEnabled(legacyKeyCode.get_active());
    update();
  });
  legacyKeyCodeLabel.set_xalign(0);
  legacyKeyCodeLabel.set_wrap(true);
  compatibilitySection.addRow(makeSpreadRow(legacyKeyCodeLabel, legacyKeyCode));
  append(compatibilitySection);

  editLayout.set_name("virtualController.beginEdit");
  editLayout.signal_clicked().connect([this] { this->model.layoutEditing().begin(); });
  editSection.addRow(editLayout);
  append(editSection);

  // Takes the stored value in place of the member's default before the first update(), which
  // prints deadzone_ and does not read the dead zone from the profile.
  deadzone_ = model.profile().joystickParameters.deadzone;
  deadzoneScale.show(deadzone_);
  changed = model.signalChanged().connect([this] { update(); });
  update();
}

// Changes only the page's value, the slider and the label. The profile keeps its old value until
// commitDeadzone() is called.
void VirtualControllerMappingsPage::setDeadzone(double value) {
  deadzone_ = value;
  deadzoneScale.show(value);
  update();
}

// Commits deadzone_, not the value the slider passes along. If 0.18 is stored, the slider is left
// at 0.25 and the model refuses, both page and slider go back to 0.18.
void VirtualControllerMappingsPage::commitDeadzone() {
  if (!model.profileEditing().setDeadzone(deadzone_)) setDeadzone(model.profile().joystickParameters.deadzone);
}

// addButton() is used only for its success or failure, so the new button is found by comparing
// IDs. With a and b known before and a, b and c present after, the settings of c are opened.
void VirtualControllerMappingsPage::addActionButton() {
  std::set<std::string> known;
  // The IDs are copied into the set because the profile's button list changes in the call below.
  for (const auto& button : model.profile().buttons) known.insert(button.id);
  if (!model.profileEditing().addButton(VirtualControllerProfileEditing::defaultActionButtonName,
                                        controllersettings::defaultActionBinding()))
    return;
  // Only the first unknown ID is opened. If there is none, the method ends without opening
  // anything.
  for (const auto& button : model.profile().buttons)
    if (!known.contains(button.id)) {
      owner.openButtonSettings(button.id);
      return;
    }
}

// Creates one row per profile button in profile order, which lets update() pair them by index.
// Texts are left empty because update() fills them right after the rebuild.
void VirtualControllerMappingsPage::rebuildButtonRows() {
  while (auto* child = buttonList.get_first_child()) buttonList.remove(*child);
  // The entries point to managed widgets that were just removed, so they must go before new rows
  // are added.
  buttonRows.clear();
  for (const auto& button : model.profile().buttons) {
    auto* link = Gtk::make_managed<Gtk::Button>();
    link->add_css_class("flat");
    link->set_name("virtualController.mapping." + button.id);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto& name = makeRowLabel();
    auto* summary = Gtk::make_managed<Gtk::Label>();
    summary->set_name("virtualController.turboSummary." + button.id);
    summary->add_css_class("caption");
    summary->add_css_class("dim-label");
    summary->set_xalign(0);
    text->append(name);
    text->append(*summary);
    auto* binding = Gtk::make_managed<Gtk::Label>();
    binding->add_css_class("dim-label");
    link->set_child(makeSpreadRow(*text, *binding));
    // The ID is copied into the handler, since the profile entry it comes from may be gone by the
    // time of a click.
    link->signal_clicked().connect([this, id = button.id] { owner.openButtonSettings(id); });
    buttonList.append(*link);
    buttonRows.push_back({button.id, link, &name, summary, binding});
  }
}

// Refreshes every text, selection and visibility from the model. It can be called repeatedly, so
// it does no harm when an edit causes one refresh through the model's signal and another from the
// handler.
void VirtualControllerMappingsPage::update() {
  // Set before any widget is touched, because GTK emits the property signals while the setters
  // below are still running.
  updating = true;
  const auto& configuration = model.configuration();
  const auto& tag = configuration.languageTag;
  const auto text = [&](std::string_view key) { return VirtualControllerLocalization::string(key, tag); };
  const std::string numberTag = VirtualControllerLocalization::normalizedLanguageTag(tag);
  const bool native = model.isNativeMode();

  stickSize.setHeader(text(l10nKey("controller.stickSize")));
  directionSection.setHeader(text(l10nKey("controller.directionStick")));
  const std::string stickName = text(l10nKey("controller.directionStick"));
  const std::string padName = text(l10nKey("controller.directionPad"));
  // The names are replaced only when they differ, for example after a language change. Doing it on
  // each refresh would needlessly disturb the selection.
  if (directionModeNames->get_string(0).raw() != stickName || directionModeNames->get_string(1).raw() != padName)
    setStrings(directionModeNames, {stickName, padName});
  directionModeLabel.set_text(text(l10nKey("controller.directionMode")));
  const bool dpad = model.profile().directionMode == ControllerDirectionMode::dpad;
  // Has to follow the name change above, which can move the selection.
  directionMode.set_selected(dpad ? 1 : 0);
  setAccessible(directionMode, text(l10nKey("controller.directionMode")), dpad ? padName : stickName);

  const std::string portraitName = text(l10nKey("controller.buttonOrientationPortrait"));
  const std::string landscapeName = text(l10nKey("controller.buttonOrientationLandscape"));
  if (orientationNames->get_string(0).raw() != portraitName || orientationNames->get_string(1).raw() != landscapeName)
    setStrings(orientationNames, {portraitName, landscapeName});
  orientationLabel.set_text(text(l10nKey("controller.buttonOrientation")));
  const bool landscape = model.profile().buttonOrientation == ControllerButtonOrientation::landscape;
  orientation.set_selected(landscape ? 1 : 0);
  setAccessible(orientation, text(l10nKey("controller.buttonOrientation")), landscape ? landscapeName : portraitName);
  orientationListRow->set_visible(configuration.allowsButtonOrientation);

  // The WASD and arrow presets are offered only outside native mode, like the compatibility
  // section further down.
  presetListRow->set_visible(!native);
  setAccessible(wasd, text(l10nKey("controller.useWASDForTheStick")));
  arrows.set_label(text(l10nKey("controller.arrowKeys")));
  for (auto& row : directionRows) {
    row.title->set_text(text(controllersettings::directionTitleKey(row.direction)));
    row.binding->set_text(controllersettings::bindingText(model.profileEditing().directionBinding(row.direction)));
  }
  deadzoneBox.set_visible(!dpad);
  dpadHint.set_visible(dpad);
  dpadHint.set_text(text(l10nKey("controller.dpadEightWayHint")));
  // Prints the page's own value, so a model change in the middle of a drag does not pull the label
  // back to the stored one.
  deadzoneLabel.set_text(text(l10nKey("controller.centerDeadZone")) + " " +
                         controllersettings::deadzonePercentText(deadzone_, numberTag));
  setAccessible(deadzoneScale, text(l10nKey("controller.centerDeadZone")));

  // Action buttons.
  buttonHeaderTitle.set_text(text(l10nKey("controller.actionButtons")));
  const std::string count = controllersettings::actionButtonCountText(model.profileEditing().buttonCount(), numberTag);
  buttonCount.set_text(count);
  setAccessible(buttonCount, text(l10nKey("controller.actionButtonCount")), count);
  const auto& buttons = model.profile().buttons;
  // Compares IDs in order, so adding, removing or reordering buttons rebuilds the rows, while a
  // new name or binding only changes texts. The size check comes first because std::equal would
  // otherwise run past the end of a shorter buttonRows.
  const bool sameIDs = buttons.size() == buttonRows.size() &&
                       std::equal(buttons.begin(), buttons.end(), buttonRows.begin(),
                                  [](const auto& button, const ButtonRow& row) { return button.id == row.id; });
  if (!sameIDs) rebuildButtonRows();
  // From here on both lists have the same length and order, so one index serves both.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const auto& button = buttons[i];
    auto& row = buttonRows[i];
    const std::string binding = controllersettings::bindingText(button.binding);
    const std::string summary = controllersettings::turboSummary(button, configuration);
    row.name->set_text(button.displayName);
    row.summary->set_text(summary);
    row.binding->set_text(binding);
    // The whole row is announced as one item: a button named Jump bound to K reads "Jump, K", with
    // the turbo summary as its value.
    setAccessible(*row.link, button.displayName + ", " + binding, summary);
  }
  noButtonsRow->set_visible(buttons.empty());
  buttonListRow->set_visible(!buttons.empty());
  noButtons.set_text(text(l10nKey("controller.onlyTheStickIsShownAddAnActionButtonToChooseItsNameAndBinding")));
  addButton.set_label(text(l10nKey("controller.addActionButton")));
  // The button is enabled only when the model gives no reason against adding one.
  addButton.set_sensitive(!model.profileEditing().addButtonUnavailableReason());
  // The description asks the user to remove a button first only when the count has reached the
  // limit. In other cases, even if the button is disabled for another reason, it keeps the general
  // hint.
  gtk_accessible_update_property(GTK_ACCESSIBLE(addButton.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 text(l10nKey("controller.addActionButton")).c_str(),
                                 GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 text(model.profileEditing().buttonCount() >= controllersettings::actionButtonLimit
                                          ? l10nKey("controller.theActionButtonLimitIsReachedRemoveAButtonFirst")
                                          : l10nKey("controller.addAButtonThenChangeItsNameAndBinding"))
                                     .c_str(),
                                 -1);
  buttonSection.setFooter(
      text(l10nKey("controller.dragTheSelectedControlSUpperRightArrowInEditLayoutToResizeItPrope")));

  compatibilitySection.set_visible(!native);
  compatibilitySection.setHeader(text(l10nKey("controller.compatibility")));
  compatibilitySection.setFooter(
      text(l10nKey("controller.enableOnlyWhenTestedForTheCurrentPageNavigationTabChangesAndTheEn")));
  legacyKeyCodeLabel.set_text(text(l10nKey("controller.legacyKeyCodeWhich")));
  // Setting the switch emits its change signal, which the handler ignores because updating is
  // still true.
  legacyKeyCode.set_active(model.legacyKeyCodeEnabled());
  editLayout.set_label(text(l10nKey("controller.editLayout")));
  // Cleared last, so that each change made above counts as programmatic and the next one from the
  // user is handled.
  updating = false;
}
