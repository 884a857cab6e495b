#pragma once
// The program's own language setting and the string lookup behind every text
// that code builds. Nothing is cached about the setting: each call reads the
// stored tag and the system languages afresh, so a change applies at once.
//
// Texts live in per-area JSON string tables (resources/strings/<tag>/<area>.json)
// compiled into the program. A key missing in the resolved language falls back
// to English, then to the key itself.
//
// Texts that take arguments use {fmt} placeholders: "{}" in order, or "{0}",
// "{1}" where a translation reorders them. Such texts write a literal brace as
// "{{" or "}}"; texts used without arguments are returned as written.
#include <fmt/format.h>
#include <sigc++/signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "language/LocalDigits.h"
#include "language/LocalizationKey.h"

struct AppLanguageChoice {
  std::string tag;        // also the name of the string-table folder and the stored value
  std::string nativeName; // the language's name in that language

  const std::string& id() const { return tag; }
  bool operator==(const AppLanguageChoice&) const = default;
};

struct AppLanguage {
  // User-default key of the stored tag ("" or absent: follow the system).
  static constexpr std::string_view storedTagKey = "talvo.app-language.tag.v1";

  // The 17 languages, in picker order.
  static const std::vector<AppLanguageChoice>& choices();

  // The stored tag, or "" when none. Reads the standard user defaults (main thread).
  static std::string storedTag();

  // The system's preferred languages, most preferred first (from the locale variables).
  static std::vector<std::string> systemPreferredLanguages();

  // One of the tags of choices(): the stored tag when it is exactly one of
  // them, otherwise derived from the first preferred language only.
  static std::string resolvedTag(std::string_view stored, const std::vector<std::string>& preferredLanguages);

  // resolvedTag(storedTag(), systemPreferredLanguages()).
  static std::string currentTag();

  // The native name of the resolved language.
  static std::string displayName(std::string_view stored, const std::vector<std::string>& preferredLanguages);

  // Only Arabic among the choices is written right to left.
  static bool isRightToLeft(std::string_view tag);

  // The text of the key in the current language.
  static std::string localized(std::string_view key);

  // The text of the key in the current language with its arguments filled in;
  // number arguments are written with the language's digits. A translation
  // whose placeholders do not fit the arguments falls back to English, then to
  // the key.
  template <typename... Args>
  requires(sizeof...(Args) > 0) static std::string localized(std::string_view key, const Args&... args) {
    return localizedIn(currentTag(), key, args...);
  }

  // The text of the key in the given language (any thread: reads no setting).
  static std::string localizedIn(std::string_view tag, std::string_view key);

  template <typename... Args>
  requires(sizeof...(Args) > 0) static std::string
      localizedIn(std::string_view tag, std::string_view key, const Args&... args) {
    const auto& digits = localdigits::of(tag);
    return [&](const auto&... shown) {
      return formatted(tag, key, fmt::make_format_args(shown...));
    }(localdigits::argument(args, digits)...);
  }

  // Emitted on the main thread after the stored tag changed, so views re-apply
  // their texts and layout direction.
  static sigc::signal<void()>& signalChanged();

  // True when the English table has the key (tests and diagnostics).
  static bool hasEnglishText(std::string_view key);

private:
  static std::string formatted(std::string_view tag, std::string_view key, fmt::format_args args);
};
