/*
 * Builds the settings page for one action button and keeps it in step with the model. The widgets
 * are put together once in the constructor; update then fills in texts, visibility and the turbo
 * switch, and runs at the end of construction, on each model change and while the rate slider
 * moves. Edits go through the model's profile editing, which can refuse them: the page or key
 * picker closes only after success, and a refused turbo change goes back to the stored value. The
 * button is looked up by id each time, since it can vanish while the page is open.
 */
#include "virtualcontroller/settings/VirtualControllerButtonSettingsView.h"

#include <algorithm>

#include "language/LocalizationKey.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"
#include "virtualcontroller/settings/VirtualControllerSettingsRules.h"

namespace {

constexpr int formSpacing = 16;
constexpr int formMargin = 12;
constexpr int rowSpacing = 6;

} // namespace

// While the slider moves, only turboRate_ and the labels change; the model gets the rate when the
// slider commits. In this body the bare name model is the parameter, so lambdas that don't capture
// it write this->model.
VirtualControllerButtonSettingsView::VirtualControllerButtonSettingsView(
    VirtualControllerSessionModel& model, std::string id, VirtualControllerButtonSettingsOwner& pageOwner)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model(model), buttonID_(std::move(id)), owner(pageOwner),
      rateScale(
          {ControllerButtonProfile::minimumTurboRate, ControllerButtonProfile::maximumTurboRate,
           controllersettings::turboRateStep},
          [this](double value) {
            turboRate_ = value;
            update();
          },
          [this](double) { turboRateEditingEnded(); }),
      sizeSection(model, buttonID_, {}), errorSection(model) {
  set_name("virtualController.buttonSettings." + buttonID_);
  bar.set_spacing(rowSpacing);
  bar.set_margin(formMargin);
  cancel.set_name("virtualController.propertiesCancel");
  cancel.signal_clicked().connect([this] { owner.closeButtonSettings(); });
  title.add_css_class("heading");
  title.set_hexpand(true);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  bar.append(cancel);
  bar.append(title);
  append(bar);

  turboSwitch.set_name("virtualController.turbo." + buttonID_);
  turboSwitch.set_valign(Gtk::Align::CENTER);
  turboSwitch.property_active().signal_changed().connect([this] {
    const auto* current = button();
    // update sets this switch too, which fires the same signal. The comparison keeps that from
    // being written back to the model and ends the chain after a refusal.
    if (!current || turboSwitch.get_active() == current->turboEnabled) return;
    this->model.profileEditing().setTurbo(buttonID_, turboSwitch.get_active(), std::nullopt);
    update(); // a refusal shows the stored state again
  });
  turboSwitchLabel.set_xalign(0);
  turboSection.addRow(makeSpreadRow(turboSwitchLabel, turboSwitch));
  rateScale.set_name("virtualController.turboRate." + buttonID_);
  frequency.set_name("virtualController.turboFrequency." + buttonID_);
  frequency.set_xalign(0);
  interval.set_name("virtualController.turboInterval." + buttonID_);
  interval.add_css_class("caption");
  interval.add_css_class("dim-label");
  interval.set_xalign(0);
  rateBox.set_spacing(rowSpacing);
  rateBox.append(rateScale);
  rateBox.append(frequency);
  rateBox.append(interval);
  turboSection.addRow(rateBox);
  turboSection.footer().set_name("virtualController.turboHint." + buttonID_);

  nameField.set_name("virtualController.buttonName");
  nameField.set_input_hints(Gtk::InputHints::NO_SPELLCHECK);
  // The typed text is kept in name and reaches the model only through saveName. track_obj ties the
  // slot to the view's lifetime.
  nameField.signal_changed().connect(sigc::track_obj(
      [this] {
        name = nameField.get_text();
        saveName.set_sensitive(controllersettings::canSaveButtonName(name));
      },
      *this));
  saveName.set_name("virtualController.saveButtonName");
  saveName.signal_clicked().connect([this] {
    // After a refusal the page stays open with the typed name still in the field.
    if (this->model.profileEditing().renameButton(buttonID_, name)) owner.closeButtonSettings();
  });
  nameSection.addRow(nameField);
  nameSection.addRow(saveName);

  bindingLabel.set_name("virtualController.buttonBinding");
  bindingLabel.set_xalign(0);
  chooseKeys.set_name("virtualController.chooseKeys");
  chooseKeys.signal_clicked().connect([this] { setShowsKeys(true); });
  triggerLabel.set_xalign(0);
  keySection.addRow(bindingLabel);
  keySection.addRow(chooseKeys);
  keySection.addRow(triggerLabel);

  deleteButton.set_name("virtualController.removeActionButton." + buttonID_);
  deleteButton.add_css_class("destructive-action");
  deleteButton.signal_clicked().connect([this] {
    if (this->model.profileEditing().removeButton(buttonID_)) owner.closeButtonSettings();
  });
  deleteSection.addRow(deleteButton);

  removedNotice.set_name("virtualController.buttonRemoved");
  removedNotice.set_xalign(0);
  removedNotice.set_wrap(true);

  // What needs the button sits in one box, so update can hide it in one call and show the removed
  // notice in its place; the error and editing sections stay outside it.
  buttonParts.set_spacing(formSpacing);
  buttonParts.append(turboSection);
  buttonParts.append(sizeSection);
  buttonParts.append(nameSection);
  buttonParts.append(keySection);
  buttonParts.append(deleteSection);
  form.set_spacing(formSpacing);
  form.set_margin(formMargin);
  form.append(buttonParts);
  form.append(removedNotice);
  form.append(errorSection);
  form.append(editingSection);
  scroller.set_child(form);
  scroller.set_vexpand(true);
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(scroller);

  // Loaded only this once: later model changes run just update, so they leave a half-typed name
  // and a rate being dragged alone.
  loadButtonState();
  changed = model.signalChanged().connect([this] { update(); });
  update();
}

VirtualControllerButtonSettingsView::~VirtualControllerButtonSettingsView() {
  // The connection goes first, so no model change calls update on a page being torn down.
  changed.reset();
  VirtualControllerModalSheet::closeSoon(std::move(keyPicker));
}

// Gives null once the button is removed. The pointer leads into the profile's own list, so look
// the button up again after an edit instead of keeping it.
const ControllerButtonProfile* VirtualControllerButtonSettingsView::button() const {
  const auto& buttons = model.profile().buttons;
  const auto found = std::find_if(buttons.begin(), buttons.end(), [&](const auto& b) { return b.id == buttonID_; });
  return found == buttons.end() ? nullptr : &*found;
}

void VirtualControllerButtonSettingsView::loadButtonState() {
  const auto* current = button();
  name = current ? current->displayName : "";
  turboRate_ = current ? current->turboRate : controllersettings::defaultTurboRate;
  nameField.set_text(name);
  rateScale.show(turboRate_);
}

void VirtualControllerButtonSettingsView::turboRateEditingEnded() {
  // Sends turbo as on along with the rate, which fits a slider visible only while turbo is on. If
  // refused, the stored rate returns to slider and labels: with 10 stored and a drag to 15, both
  // show 10 again.
  if (model.profileEditing().setTurbo(buttonID_, true, turboRate_)) return;
  const auto* current = button();
  turboRate_ = current ? current->turboRate : controllersettings::defaultTurboRate;
  rateScale.show(turboRate_);
  update();
}

void VirtualControllerButtonSettingsView::setShowsKeys(bool shows) {
  if (!shows) {
    // Reached from the picker's save and cancel calls and from the sheet's close callback, so the
    // sheet is handed to closeSoon instead of being destroyed under code that may still be running
    // in it.
    VirtualControllerModalSheet::closeSoon(std::move(keyPicker));
    return;
  }
  if (keyPicker) return;
  const auto* current = button();
  // If the button is gone, the picker still opens, with an empty name and the default binding.
  const ControllerBinding binding = current ? current->binding : controllersettings::defaultActionBinding();
  // The cast has to be made here: the owner base is private, so make_unique could not convert the
  // reference itself.
  auto picker = std::make_unique<VirtualControllerKeyPicker>(model, current ? current->displayName : std::string(),
                                                             static_cast<VirtualControllerKeyPickerOwner&>(*this),
                                                             binding.expression());
  keyPicker = std::make_unique<VirtualControllerModalSheet>(*this, std::move(picker), [this] { setShowsKeys(false); });
  keyPicker->present();
}

// The result goes back to the picker; after a refusal the sheet stays open for another choice.
bool VirtualControllerButtonSettingsView::saveKeyBinding(const ControllerBinding& chosen) {
  const bool accepted = model.profileEditing().setButtonBinding(chosen, buttonID_);
  if (accepted) setShowsKeys(false);
  return accepted;
}

void VirtualControllerButtonSettingsView::update() {
  const auto& configuration = model.configuration();
  const auto& tag = configuration.languageTag;
  // Texts are looked up on each run with the current language tag, so a change of language shows
  // at the next update.
  const auto text = [&](std::string_view key) { return VirtualControllerLocalization::string(key, tag); };
  const auto* current = button();

  title.set_text(current ? current->displayName : text(l10nKey("controller.keySettings")));
  cancel.set_label(text(l10nKey("controller.cancel")));
  buttonParts.set_visible(current != nullptr);
  removedNotice.set_visible(current == nullptr);
  removedNotice.set_text(text(l10nKey("controller.thisKeyHasBeenRemoved")));
  editingSection.set_visible(model.isEditing());
  editingSection.setFooter(
      text(l10nKey("controller.changesStayInTheLayoutDraftUntilSaveLayoutCancelLayoutRestoresThe")));

  turboSection.setHeader(text(l10nKey("controller.turbo")));
  turboSection.setFooter(text(l10nKey("controller.turboHoldHint")));
  turboSwitchLabel.set_text(text(l10nKey("controller.turbo")));
  const bool turboOn = current && current->turboEnabled;
  if (turboSwitch.get_active() != turboOn) turboSwitch.set_active(turboOn);
  rateBox.set_visible(turboOn);
  // Uses the local rate and not the stored one, so both labels follow the slider during a drag.
  const std::string frequencyText = controllersettings::turboFrequencyText(turboRate_, configuration);
  const std::string intervalText = controllersettings::turboIntervalText(turboRate_, configuration);
  frequency.set_text(frequencyText);
  interval.set_text(intervalText);
  const std::string rateValue = frequencyText + std::string(controllersettings::rateSeparator) + intervalText;
  // Gives assistive technology the frequency and interval text in place of a bare number; the -1
  // ends GTK's argument list.
  gtk_accessible_update_property(GTK_ACCESSIBLE(rateScale.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 text(l10nKey("controller.turboRate")).c_str(), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT,
                                 rateValue.c_str(), -1);

  sizeSection.setHeader(text(l10nKey("controller.buttonSize")));
  nameSection.setHeader(text(l10nKey("controller.displayName")));
  nameField.set_placeholder_text(text(l10nKey("controller.keyName")));
  saveName.set_label(text(l10nKey("controller.saveNameAndReturn")));
  saveName.set_sensitive(controllersettings::canSaveButtonName(name));
  keySection.setHeader(text(l10nKey("controller.keyBinding")));
  bindingLabel.set_text(current ? controllersettings::bindingText(current->binding) : "");
  chooseKeys.set_label(text(l10nKey("controller.chooseKeysOrACombination")));
  triggerLabel.set_text(text(l10nKey("controller.triggerHold")));
  deleteButton.set_label(text(l10nKey("controller.deleteThisActionButton")));
  // The accessible label adds the button's name, so it can only be built while the button exists.
  if (current) {
    const std::string label = text(l10nKey("controller.deleteActionButton")) + " " + current->displayName;
    gtk_accessible_update_property(
        GTK_ACCESSIBLE(deleteButton.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(),
        GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
        text(l10nKey("controller.youCanAddAButtonAgainRemovingTheLastActionButtonKeepsTheStick")).c_str(), -1);
  }
}
