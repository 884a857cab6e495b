#pragma once
// Locale identifiers as the system hands them out ("zh_CN.UTF-8", "pt-BR",
// "zh-Hans-TW", "es-419") split into language, script and region, and the
// system's preferred-language list read from the POSIX locale variables.
#include <string>
#include <string_view>
#include <vector>

struct LocaleParts {
  std::string language; // lower case; empty when the identifier names none
  std::string script;   // as written ("Hant"); empty when none
  std::string region;   // upper case ("CN", "419"); empty when none

  bool operator==(const LocaleParts&) const = default;
};

// Drops a codeset (".UTF-8") and modifier ("@euro"); accepts "-" and "_".
LocaleParts parseLocaleIdentifier(std::string_view identifier);

// The locale variables that decide the language of messages.
struct LocaleEnvironment {
  std::string language;   // LANGUAGE: colon-separated list
  std::string lcAll;      // LC_ALL
  std::string lcMessages; // LC_MESSAGES
  std::string lang;       // LANG

  bool operator==(const LocaleEnvironment&) const = default;

  static LocaleEnvironment current();
};

// Most preferred first, as identifiers with "-" ("de-DE"). The messages locale
// is the first set of LC_ALL, LC_MESSAGES, LANG; LANGUAGE counts only when that
// locale is not "C"/"POSIX" (as gettext does). A "C"/"POSIX" or unset locale
// gives ["en"].
std::vector<std::string> preferredLanguages(const LocaleEnvironment& environment);

// The region of the messages locale ("" when it names none): what completes a
// preferred language that names no region.
std::string currentRegion(const LocaleEnvironment& environment);

// The messages locale as an identifier with "-" ("zh-CN"); "" for "C"/"POSIX" or unset.
std::string currentLocaleIdentifier(const LocaleEnvironment& environment);
