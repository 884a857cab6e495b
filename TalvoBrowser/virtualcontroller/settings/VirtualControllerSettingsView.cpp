/*
 * Assembles the settings sheet: a title bar, a stack of pages, the error line and notices, with up
 * to two modal sub-sheets on top. Model changes arrive in update(), which picks the page and texts
 * and, when another profile became current, first runs handleProfileChange(). The sub-sheets
 * follow keyTarget_ and propertyTarget_: setting a target opens its sheet and clearing it closes
 * the sheet, so they should be changed only through setKeyTarget() and setPropertyTarget(). The
 * first mapping triggers handleAppear(), which fills the fields and may open a button's settings.
 */
#include "virtualcontroller/settings/VirtualControllerSettingsView.h"

#include <algorithm>

#include "language/LocalizationKey.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

namespace {

constexpr int formSpacing = 16;
constexpr int formMargin = 12;
constexpr int barSpacing = 8;
constexpr std::string_view mappingsPageName = "mappings";
constexpr std::string_view profilesPageName = "profiles";
constexpr std::string_view disabledPageName = "disabled";

} // namespace

// shownProfileID starts as the current profile, so the first update() does not mistake it for a
// profile change.
VirtualControllerSettingsView::VirtualControllerSettingsView(VirtualControllerSessionModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model(model), shownProfileID(model.profile().id),
      mappings(model, static_cast<VirtualControllerMappingsPageOwner&>(*this)), profiles(model), errorSection(model) {
  set_name("virtualController.settings");
  add_css_class("background");
  bar.set_spacing(barSpacing);
  bar.set_margin(formMargin);
  title.set_name("virtualController.settingsTitle");
  title.add_css_class("heading");
  title.set_hexpand(true);
  done.set_name("virtualController.settingsDone");
  done.add_css_class("suggested-action");
  done.signal_clicked().connect([this] { this->model.closeSettings(); });
  bar.append(title);
  bar.append(done);
  append(bar);
  // Escape closes the sheet as Done does, wherever the keys are in its window (the game keeps them).
  auto keys = Gtk::ShortcutController::create();
  keys->set_scope(Gtk::ShortcutScope::GLOBAL);
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                           Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                             // An unmapped sheet reports the key as unhandled, so
                                             // Escape stays available to others.
                                             if (!get_mapped()) return false;
                                             this->model.closeSettings();
                                             return true;
                                           })));
  add_controller(keys);

  disabledNotice.set_name("virtualController.settingsDisabled");
  disabledNotice.set_xalign(0);
  disabledNotice.set_wrap(true);
  stack.add(mappings, std::string(mappingsPageName));
  stack.add(profiles, std::string(profilesPageName));
  stack.add(disabledNotice, std::string(disabledPageName));
  // Lets the stack take the height of the visible page; otherwise a short page would scroll over
  // the empty space of the tallest one.
  stack.set_vhomogeneous(false);
  stack.set_name("virtualController.settingsPages");

  for (auto* label : {&pauseNotice, &webNotice}) {
    label->add_css_class("caption");
    label->set_xalign(0);
    label->set_wrap(true);
    noticeSection.addRow(*label);
  }
  form.set_spacing(formSpacing);
  form.set_margin(formMargin);
  form.append(stack);
  form.append(errorSection);
  form.append(noticeSection);
  scroller.set_child(form);
  scroller.set_vexpand(true);
  // With no horizontal scrolling the content has to fit the width, which is what makes the
  // wrapping labels wrap.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(scroller);

  changed = model.signalChanged().connect([this] { update(); });
  update();
}

// The model connection goes first, so that no update() reaches a view being torn down. closeSoon()
// then clears the sheets' callbacks, which capture this view, before their delayed deletion.
VirtualControllerSettingsView::~VirtualControllerSettingsView() {
  changed.reset();
  VirtualControllerModalSheet::closeSoon(std::move(keyPicker));
  VirtualControllerModalSheet::closeSoon(std::move(buttonSettings));
}

// Mapping can happen repeatedly, for example after hiding and showing; the flag limits the setup
// to the first time. It waits for mapping because a sub-sheet looks up this widget's root window
// to become transient for it, and the constructor has no root yet.
void VirtualControllerSettingsView::on_map() {
  Gtk::Box::on_map();
  if (!appeared) {
    appeared = true;
    handleAppear();
  }
}

void VirtualControllerSettingsView::handleAppear() {
  profiles.resetRenamedName();
  mappings.setDeadzone(model.profile().joystickParameters.deadzone);
  const auto& control = model.mappingControlID();
  // Only an action button has a settings sheet to open. No control, the joystick, or an id that
  // the current profile lacks leaves the sheet closed.
  if (!control || *control == VirtualControllerSessionState::joystickControlID) return;
  const auto& buttons = model.profile().buttons;
  if (std::any_of(buttons.begin(), buttons.end(), [&](const auto& button) { return button.id == *control; }))
    setPropertyTarget(*control);
}

// Both targets refer to the previous profile, so their sheets close before the fields take the new
// profile's values. Anything typed in the rename field is replaced.
void VirtualControllerSettingsView::handleProfileChange() {
  setKeyTarget(std::nullopt);
  setPropertyTarget(std::nullopt);
  profiles.resetRenamedName();
  mappings.setDeadzone(model.profile().joystickParameters.deadzone);
}

// A stick direction is titled by its name, a button by its own display name. If the profile no
// longer has the button, the general word for a key is used.
std::string VirtualControllerSettingsView::keyPickerTitle(const VirtualControllerKeyTarget& target) const {
  const auto& tag = model.configuration().languageTag;
  if (!target.buttonID)
    return VirtualControllerLocalization::string(controllersettings::directionTitleKey(target.direction), tag);
  for (const auto& button : model.profile().buttons)
    if (button.id == *target.buttonID) return button.displayName;
  return VirtualControllerLocalization::string(l10nKey("controller.key"), tag);
}

// Looks the target up as keyPickerTitle() does, but for the text the picker starts with; a button
// that is gone gives the default binding, J.
std::string VirtualControllerSettingsView::keyPickerExpression(const VirtualControllerKeyTarget& target) const {
  if (!target.buttonID) return model.profileEditing().directionBinding(target.direction).expression();
  for (const auto& button : model.profile().buttons)
    if (button.id == *target.buttonID) return button.binding.expression();
  return controllersettings::defaultActionBinding().expression();
}

bool VirtualControllerSettingsView::saveKeyBinding(const ControllerBinding& binding,
                                                   const VirtualControllerKeyTarget& target) {
  const bool accepted = target.buttonID ? model.profileEditing().setButtonBinding(binding, *target.buttonID)
                                        : model.profileEditing().setDirectionBinding(binding, target.direction);
  // Only an accepted binding closes the picker. After a refusal it stays open with the user's
  // input, and the caller learns of it from the result.
  if (accepted) setKeyTarget(std::nullopt);
  return accepted;
}

bool VirtualControllerSettingsView::saveKeyBinding(const ControllerBinding& binding) {
  if (!keyTarget_) return false;
  // A copy, because a successful save clears keyTarget_ and the reference passed on must not point
  // into it.
  const auto target = *keyTarget_;
  return saveKeyBinding(binding, target);
}

// Setting the target that is already shown returns early, so a picker in use keeps its input.
// Otherwise the old sheet is closed before a new one is built, and an empty target stops there.
void VirtualControllerSettingsView::setKeyTarget(std::optional<VirtualControllerKeyTarget> target) {
  if (target == keyTarget_) return;
  keyTarget_ = std::move(target);
  // Passed by value, so the move leaves keyPicker null. The deletion is deferred because this can
  // run from a handler inside that very sheet, such as its dismissal callback.
  VirtualControllerModalSheet::closeSoon(std::move(keyPicker));
  if (!keyTarget_) return;
  const auto shown = *keyTarget_;
  auto picker = std::make_unique<VirtualControllerKeyPicker>(
      model, keyPickerTitle(shown), static_cast<VirtualControllerKeyPickerOwner&>(*this), keyPickerExpression(shown));
  keyPicker =
      std::make_unique<VirtualControllerModalSheet>(*this, std::move(picker), [this] { setKeyTarget(std::nullopt); });
  keyPicker->set_name("virtualController.keyPickerSheet." + shown.identity());
  keyPicker->present();
}

// Works as setKeyTarget() does, for the settings of one button. The two targets are independent,
// so changing this one does not close the key picker.
void VirtualControllerSettingsView::setPropertyTarget(std::optional<std::string> buttonID) {
  if (buttonID == propertyTarget_) return;
  propertyTarget_ = std::move(buttonID);
  VirtualControllerModalSheet::closeSoon(std::move(buttonSettings));
  if (!propertyTarget_) return;
  auto page = std::make_unique<VirtualControllerButtonSettingsView>(
      model, *propertyTarget_, static_cast<VirtualControllerButtonSettingsOwner&>(*this));
  buttonSettings = std::make_unique<VirtualControllerModalSheet>(*this, std::move(page),
                                                                 [this] { setPropertyTarget(std::nullopt); });
  buttonSettings->present();
}

void VirtualControllerSettingsView::update() {
  // Compares ids only: edits within the same profile leave open sub-sheets alone. The new id is
  // stored before the handler runs, so a nested update() would not handle the same change twice.
  if (model.profile().id != shownProfileID) {
    shownProfileID = model.profile().id;
    handleProfileChange();
  }
  const auto& tag = model.configuration().languageTag;
  const auto text = [&](std::string_view key) { return VirtualControllerLocalization::string(key, tag); };
  const bool profilesShown = model.settingsPage() == VirtualControllerSettingsPage::profiles;
  title.set_text(profilesShown ? text(l10nKey("controller.controllerProfiles"))
                               : text(l10nKey("controller.keySettings")));
  done.set_label(text(l10nKey("controller.done")));
  disabledNotice.set_text(text(l10nKey("controller.completeTheDirectionAndJGameCheckBeforeEnablingTheFullController")));
  // The disabled notice takes precedence over the chosen page, while the title still follows the
  // model's page.
  const std::string_view page =
      !model.expandedControlsEnabled() ? disabledPageName : (profilesShown ? profilesPageName : mappingsPageName);
  // Switches only on a real difference, so ordinary model changes do not set the visible page
  // again.
  if (stack.get_visible_child_name().raw() != page) stack.set_visible_child(std::string(page));
  pauseNotice.set_text(text(l10nKey("controller.inputPausesDuringSettingsAndResumesFromANeutralState")));
  webNotice.set_text(text(l10nKey("controller.syntheticKeyboardEventsWorkOnlyWithPagesAndFlashContentThatAccept")));
  // Hides the label's parent instead of the label, so no empty row stays behind in native mode.
  webNotice.get_parent()->set_visible(!model.isNativeMode());
}

std::unique_ptr<Gtk::Widget> controllerSettingsSheetContent(VirtualControllerSessionModel& model) {
  return std::make_unique<VirtualControllerSettingsView>(model);
}
