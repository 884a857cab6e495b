/*
 * Builds one form section once and keeps its texts and button state in step with the session
 * model. The constructor adds the rows and subscribes to the model's change signal; from then on
 * update() reads the language and profile afresh, so a new language or a removed button shows
 * without rebuilding the rows. Clicking the button starts the model's layout editing.
 */
#include "virtualcontroller/settings/VirtualControllerSizeSection.h"

#include <algorithm>

#include "language/LocalizationKey.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

VirtualControllerSizeSection::VirtualControllerSizeSection(VirtualControllerSessionModel& model, std::string id,
                                                           std::string title)
    : model(model), controlID(std::move(id)) {
  setHeader(title);
  hint.add_css_class("caption");
  hint.set_xalign(0);
  hint.set_wrap(true);
  resize.set_name("virtualController.resizeOnScreen." + controlID);
  resize.signal_clicked().connect([this] { this->model.layoutEditing().begin(); });
  note.add_css_class("caption");
  note.add_css_class("dim-label");
  note.set_xalign(0);
  note.set_wrap(true);
  addRow(hint);
  addRow(resize);
  addRow(note);
  changed = model.signalChanged().connect([this] { update(); });
  // The subscription covers later changes; this first call gives the rows their texts.
  update();
}

bool VirtualControllerSizeSection::controlExists() const {
  // The joystick is matched by its fixed id before the search through the profile's buttons.
  if (controlID == VirtualControllerSessionState::joystickControlID) return true;
  const auto& buttons = model.profile().buttons;
  return std::any_of(buttons.begin(), buttons.end(), [&](const auto& button) { return button.id == controlID; });
}

void VirtualControllerSizeSection::update() {
  const auto& tag = model.configuration().languageTag;
  const auto text = [&](std::string_view key) { return VirtualControllerLocalization::string(key, tag); };
  hint.set_text(text(l10nKey("controller.selectACircularControlInEditLayoutThenDragTheArrowOnItsUpperRight")));
  resize.set_label(text(l10nKey("controller.resizeOnTheScreen")));
  note.set_text(text(l10nKey("controller.portraitAndLandscapeLayoutsAreSavedSeparatelySaveLayoutKeepsChang")));
  resize.set_sensitive(controlExists());
}
