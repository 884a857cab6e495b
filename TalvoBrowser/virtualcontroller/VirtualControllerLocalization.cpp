/*
 * Answers language questions for the controller through AppLanguage, so tags resolve here by the
 * program's own rules. Text lookup normalises the given tag before using it. Key names take
 * another path: they come from fixed strings or the key's own fields and are not translated.
 */
#include "virtualcontroller/VirtualControllerLocalization.h"

#include "controller/ControllerKey.h"
#include "language/AppLanguage.h"

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<std::string>& VirtualControllerLocalization::supportedLanguageTags() {
  static const std::vector<std::string> tags = [] {
    std::vector<std::string> list;
    for (const auto& choice : AppLanguage::choices()) list.push_back(choice.tag);
    return list;
  }();
  return tags;
}

std::string VirtualControllerLocalization::normalizedLanguageTag(std::string_view tag) {
  // The app language resolves a tag by the same rules, given as the only preference.
  return AppLanguage::resolvedTag(tag, {std::string(tag)});
}

std::string VirtualControllerLocalization::string(std::string_view key, std::string_view languageTag) {
  return AppLanguage::localizedIn(normalizedLanguageTag(languageTag), key);
}

std::string VirtualControllerLocalization::systemLanguageTag() {
  const auto preferred = AppLanguage::systemPreferredLanguages();
  return normalizedLanguageTag(preferred.empty() ? std::string_view("en") : std::string_view(preferred.front()));
}

std::string VirtualControllerLocalization::keyDisplayName(const ControllerKey& key) {
  const std::string& code = key.code;
  if (code == "Space") return "Space";
  if (code == "Escape") return "Esc";
  if (code == "ControlLeft" || code == "ControlRight") return "Ctrl";
  if (code == "ShiftLeft" || code == "ShiftRight") return "Shift";
  if (code == "AltLeft" || code == "AltRight") return "Alt";
  if (code == "MetaLeft" || code == "MetaRight") return "Meta";
  // "KeyW" gives "W"; the size test keeps a bare "Key" from being cut to "y".
  if (code.size() > 3 && code.starts_with("Key")) return code.substr(code.size() - 1);
  return key.key;
}
