/*
 * Turns the error code held by the session model into a localised line and keeps it in step with
 * the model. A change signal leads to update(), which reads the code, maps it to a text key and
 * looks that up in the overlay's language. The mapping functions are static and hold no state, so
 * they work without a widget.
 */
#include "virtualcontroller/settings/VirtualControllerProfileErrorSection.h"

#include <array>
#include <utility>

#include "language/LocalizationKey.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

namespace {

// Searched from the front, one entry per code. A code left out of this table still gets a message,
// the general one from messageKey().
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> messageKeys{{
    {"profile-capacity", l10nKey("controller.upToProfilesCanBeSaved")},
    {"button-capacity", l10nKey("controller.theActionButtonLimitIsReachedRemoveAButtonFirst.fbfec4")},
    {"invalid-key-binding", l10nKey("controller.selectOneToThreeDifferentKeys")},
    {"invalid-button-name", l10nKey("controller.useOneToTwentyCharactersForAKeyName")},
    {"invalid-profile-name", l10nKey("controller.useOneToSixtyCharactersForAProfileName")},
    {"matching-unavailable", l10nKey("controller.siteMatchingIsUnavailableForThisPage")},
    {"unsupported-trigger", l10nKey("controller.thisVersionSupportsHoldBindingsOnly")},
    {"profile-storage-limit", l10nKey("controller.profileDataExceedsTheStorageLimitReduceProfilesAndRetry")},
    {"profile-load-failed", l10nKey("controller.savedProfilesCouldNotBeLoadedCheckAndRetry")},
    {"button-position-unavailable", l10nKey("controller.thereIsNotEnoughSpaceBesideTheButtonsAdjustTheLayoutFirst")},
    {"button-unavailable", l10nKey("controller.thisKeyIsUnavailableSettingsWereNotSaved")},
    {"expanded-controls-disabled", l10nKey("controller.theFullControllerIsDisabledSettingsWereNotSaved")},
    {"invalid-deadzone", l10nKey("controller.useADeadZoneBetweenAnd")},
}};

} // namespace

VirtualControllerProfileErrorSection::VirtualControllerProfileErrorSection(VirtualControllerSessionModel& model)
    : model(model) {
  line_.set_name("virtualController.settingsError");
  line_.add_css_class("error");
  line_.set_xalign(0);
  line_.set_wrap(true);
  append(line_);
  changed = model.signalChanged().connect([this] { update(); });
  // The signal reports later changes only, so an error that is already set is shown by this first
  // call.
  update();
}

std::string_view VirtualControllerProfileErrorSection::messageKey(std::string_view code) {
  for (const auto& [known, key] : messageKeys)
    if (known == code) return key;
  // Also "invalid-profile", "invalid-layout" and store failures.
  return l10nKey("controller.settingsCouldNotBeSavedCheckAndTryAgain");
}

std::string VirtualControllerProfileErrorSection::message(std::string_view code, std::string_view languageTag) {
  return VirtualControllerLocalization::string(messageKey(code), languageTag);
}

void VirtualControllerProfileErrorSection::update() {
  const auto& code = model.profileError();
  set_visible(code.has_value());
  // Without a code the section is hidden and the label keeps its old text; the dereference below
  // depends on this return.
  if (!code) return;
  const std::string text = message(*code, model.configuration().languageTag);
  line_.set_text(text);
  // Gives assistive technology the same words as the label. The -1 ends GTK's variable argument
  // list and must stay last.
  gtk_accessible_update_property(GTK_ACCESSIBLE(line_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
}
