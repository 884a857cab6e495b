/*
 * Looks up texts for a given language tag, formats a diameter and shortens text by characters.
 */
#include "virtualcontroller/views/VirtualControllerTexts.h"

#include <glib.h>

#include "language/AppLanguage.h"
#include "virtualcontroller/VirtualControllerLocalization.h"

namespace virtualcontrollertexts {

std::string text(std::string_view key, std::string_view languageTag) {
  return VirtualControllerLocalization::string(key, languageTag);
}

std::string points(double diameter, std::string_view languageTag) {
  return AppLanguage::localizedIn(VirtualControllerLocalization::normalizedLanguageTag(languageTag),
                                  "controller.fPoints", diameter);
}

std::string prefix(const std::string& text, std::size_t characters) {
  // The GLib calls below need valid UTF-8, so invalid input gives an empty string.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
  const glong length = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
  if (static_cast<std::size_t>(length) <= characters) return text;
  // Turns the character count into a byte position: two characters of "héllo" end after three
  // bytes, giving "hé".
  const char* end = g_utf8_offset_to_pointer(text.data(), static_cast<glong>(characters));
  return std::string(text.data(), end);
}

} // namespace virtualcontrollertexts
