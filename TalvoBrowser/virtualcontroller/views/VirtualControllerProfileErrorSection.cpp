/*
 * Keeps a wrapped label in step with the model's profile error. The constructor and each change
 * signal run the same update, so an error already present shows at once.
 */
#include "virtualcontroller/views/VirtualControllerProfileErrorSection.h"

#include "app/style/Accessibility.h"
#include "virtualcontroller/views/VirtualControllerOverlayStyle.h"
#include "virtualcontroller/views/VirtualControllerTexts.h"

VirtualControllerProfileErrorSection::VirtualControllerProfileErrorSection(VirtualControllerSessionModel& model)
    : model(model) {
  virtualcontrollerstyle::install();
  set_name("virtualController.settingsError");
  add_css_class("talvo-virtual-controller-error");
  add_css_class("error");
  set_wrap(true);
  set_xalign(0);
  modelConnection = model.signalChanged().connect([this] { update(); });
  update();
}

// The slot holds a bare this, so a later signal must not reach a destroyed label.
VirtualControllerProfileErrorSection::~VirtualControllerProfileErrorSection() { modelConnection.disconnect(); }

void VirtualControllerProfileErrorSection::update() {
  const auto& code = model.profileError();
  set_visible(code.has_value());
  // The hidden label keeps its old text until another error replaces it.
  if (!code) return;
  const std::string message = virtualcontrollertexts::profileErrorMessage(*code, model.configuration().languageTag);
  set_text(message);
  setAccessibleLabel(*this, message);
}
