/*
 * Stateless checks for the shortcut form: a light test for whether both texts hold something, a
 * full test of the address, and a cut for long names.
 */
#include "home/ShortcutEditorRules.h"

#include "browser-model/TypedAddressScheme.h"
#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"
#include "foundation/URLComponents.h"
#include "home/HomeShortcut.h"

bool ShortcutEditorRules::canSubmit(std::string_view name, std::string_view address) {
  return !ostrel::text::trimmingWhiteSpace(name).empty() && !ostrel::text::trimmingWhiteSpace(address).empty();
}

std::optional<std::string> ShortcutEditorRules::acceptedAddress(std::string_view address) {
  const std::string trimmed(ostrel::text::trimmingWhiteSpace(address));
  const std::string candidate = trimmed.find("://") != std::string::npos ? trimmed : ostrel::withTypedScheme(trimmed);
  const auto components = foundation::URLComponents::parse(candidate);
  if (!components) return std::nullopt;
  const std::string scheme = foundation::asciiLowercased(components->scheme.value_or(""));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  if (!components->percentEncodedHost || components->percentEncodedHost->empty()) return std::nullopt;
  return candidate;
}

std::string ShortcutEditorRules::limitedName(const std::string& name) {
  return graphemeCount(name) > maximumNameLength ? graphemePrefix(name, maximumNameLength) : name;
}
