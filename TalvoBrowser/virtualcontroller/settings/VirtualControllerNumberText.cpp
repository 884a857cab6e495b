/*
 * Formats a number and the text around it for one language, so that the decimal separator and the
 * wording agree.
 */
#include "virtualcontroller/settings/VirtualControllerNumberText.h"

#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "virtualcontroller/VirtualControllerLocalization.h"

std::string localizedDecimalText(double value, int maximumFractionDigits, std::string_view languageTag) {
  return decimalText(value, maximumFractionDigits, languageTag);
}

std::string localizedNumberText(std::string_view key, int maximumFractionDigits,
                                const VirtualControllerOverlayConfiguration& configuration, double value) {
  // localizedDecimalText passes its tag on as given, so it is normalised here, once for both the
  // number and the lookup.
  const std::string tag = VirtualControllerLocalization::normalizedLanguageTag(configuration.languageTag);
  return AppLanguage::localizedIn(tag, key, localizedDecimalText(value, maximumFractionDigits, tag));
}
