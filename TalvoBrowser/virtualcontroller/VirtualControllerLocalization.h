#pragma once
// Text lookup for the controller screens in the overlay's own language,
// through the program's string tables.
#include <string>
#include <string_view>
#include <vector>

struct ControllerKey;

struct VirtualControllerLocalization {
  // The 17 languages the controller texts come in, in list order.
  static const std::vector<std::string>& supportedLanguageTags();
  // One of the supported tags: an exact match as is, otherwise by language
  // (Chinese by script, then region), "en" for anything else.
  static std::string normalizedLanguageTag(std::string_view tag);
  // The key's text in that language, else in English, else the key itself.
  static std::string string(std::string_view key, std::string_view languageTag);
  // The normalised first preferred language of the system.
  static std::string systemLanguageTag();
  // The short text of a key in lists and summaries ("W", "Ctrl", "Esc", "↑").
  static std::string keyDisplayName(const ControllerKey& key);
};
