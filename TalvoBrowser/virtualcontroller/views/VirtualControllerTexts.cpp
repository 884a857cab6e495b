#include "virtualcontroller/views/VirtualControllerTexts.h"

#include <glib.h>

#include <array>
#include <utility>

#include "language/AppLanguage.h"
#include "language/LocalizationKey.h"
#include "virtualcontroller/VirtualControllerLocalization.h"

namespace virtualcontrollertexts {

std::string text(std::string_view key, std::string_view languageTag) {
  return VirtualControllerLocalization::string(key, languageTag);
}

std::string points(double diameter, std::string_view languageTag) {
  return AppLanguage::localizedIn(VirtualControllerLocalization::normalizedLanguageTag(languageTag),
                                  "controller.fPoints", diameter);
}

std::string_view profileErrorKey(std::string_view code) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> rows{{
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
  for (const auto& [known, key] : rows) {
    if (known == code) return key;
  }
  return l10nKey("controller.settingsCouldNotBeSavedCheckAndTryAgain");
}

std::string profileErrorMessage(std::string_view code, std::string_view languageTag) {
  return text(profileErrorKey(code), languageTag);
}

std::string prefix(const std::string& text, std::size_t characters) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
  const glong length = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
  if (static_cast<std::size_t>(length) <= characters) return text;
  const char* end = g_utf8_offset_to_pointer(text.data(), static_cast<glong>(characters));
  return std::string(text.data(), end);
}

} // namespace virtualcontrollertexts
