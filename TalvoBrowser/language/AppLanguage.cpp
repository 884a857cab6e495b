/*
 * Decides which language the program shows and looks up its texts. The stored tag and the system's
 * languages go through resolvedTag, whose result picks a string table; a key that table cannot
 * serve is reported and then tried in English, and finally the key itself is returned. A change of
 * the stored tag reaches views through one static signal that relays the user defaults.
 */
#include "language/AppLanguage.h"

#include <glib.h>

#include "language/LocaleIdentifier.h"
#include "language/PseudoText.h"
#include "language/StringTables.h"
#include "language/TextFallback.h"
#include "runtime/ScopedConnection.h"
#include "runtime/UserDefaults.h"

const std::vector<AppLanguageChoice>& AppLanguage::choices() {
  // resolvedTag returns "en", "zh-Hans", "zh-Hant", "pt-BR" and "id" as literals, so those entries
  // must stay here, spelled the same.
  static const std::vector<AppLanguageChoice> list{
      {"en", "English"},
      {"ar", "العربية"},
      {"zh-Hans", "简体中文"},
      {"zh-Hant", "繁體中文"},
      {"fi", "Suomi"},
      {"fr", "Français"},
      {"de", "Deutsch"},
      {"id", "Bahasa Indonesia"},
      {"it", "Italiano"},
      {"ja", "日本語"},
      {"ko", "한국어"},
      {"pt-BR", "Português (Brasil)"},
      {"ru", "Русский"},
      {"es", "Español"},
      {"th", "ไทย"},
      {"tr", "Türkçe"},
      {"vi", "Tiếng Việt"},
  };
  return list;
}

std::string AppLanguage::storedTag() {
  return runtime::UserDefaults::standard().stringValue(storedTagKey, "");
}

std::vector<std::string> AppLanguage::systemPreferredLanguages() {
  return preferredLanguages(LocaleEnvironment::current());
}

namespace {

// The match is exact, including case and hyphens: "pt-br" is not a choice.
bool isChoice(std::string_view tag) {
  const auto& list = AppLanguage::choices();
  return std::any_of(list.begin(), list.end(), [tag](const AppLanguageChoice& choice) { return choice.tag == tag; });
}

} // namespace

std::string AppLanguage::resolvedTag(std::string_view stored, const std::vector<std::string>& preferredLanguages) {
  if (!stored.empty() && isChoice(stored)) return std::string(stored);

  // Later preferences are not consulted: Dutch followed by French gives "en", not "fr".
  const std::string first = preferredLanguages.empty() ? std::string("en") : preferredLanguages.front();
  const LocaleParts parts = parseLocaleIdentifier(first);
  const std::string language = parts.language.empty() ? std::string("en") : parts.language;

  if (language == "zh") {
    // Either the script or the region can select Traditional Chinese: "Hant" in any case does, and
    // so does region HK with no script. Chinese with neither sign, such as region SG, gets
    // Simplified.
    if (!parts.script.empty() && g_ascii_strcasecmp(parts.script.c_str(), "Hant") == 0) return "zh-Hant";
    if (parts.region == "TW" || parts.region == "HK" || parts.region == "MO") return "zh-Hant";
    return "zh-Hans";
  }
  if (language == "pt") return "pt-BR";
  // "in" is the old ISO code for Indonesian, which some systems still report; the choices know it
  // only as "id".
  if (language == "in") return "id";
  if (isChoice(language)) return language;
  return "en";
}

std::string AppLanguage::currentTag() { return resolvedTag(storedTag(), systemPreferredLanguages()); }

std::string AppLanguage::displayName(std::string_view stored, const std::vector<std::string>& preferredLanguages) {
  const std::string tag = resolvedTag(stored, preferredLanguages);
  for (const auto& choice : choices()) {
    if (choice.tag == tag) return choice.nativeName;
  }
  return "English";
}

bool AppLanguage::isRightToLeft(std::string_view tag) { return tag == "ar"; }

std::string AppLanguage::localized(std::string_view key) { return localizedIn(currentTag(), key); }

std::string AppLanguage::localizedIn(std::string_view tag, std::string_view key) {
  const auto& own = stringtables::table(tag);
  if (auto found = own.find(key); found != own.end()) return pseudotext::shown(found->second);
  textfallback::report(tag, key, "has no text");
  const auto& english = stringtables::table("en");
  if (auto found = english.find(key); found != english.end()) return pseudotext::shown(found->second);
  return std::string(key);
}

bool AppLanguage::hasEnglishText(std::string_view key) { return stringtables::table("en").contains(key); }

// Unlike localizedIn without arguments, a text that exists can still fail here, so looking up and
// formatting are tried together for each table.
std::string AppLanguage::formatted(std::string_view tag, std::string_view key, fmt::format_args args) {
  auto attempt = [&](const stringtables::Table& table) -> std::optional<std::string> {
    auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    // A placeholder without an argument, such as "{2}" when two are given, throws. Catching it
    // here turns a faulty translation into a fallback to English rather than an exception in the
    // caller.
    try {
      return fmt::vformat(pseudotext::shown(found->second), args);
    } catch (const fmt::format_error&) {
      return std::nullopt;
    }
  };
  if (auto text = attempt(stringtables::table(tag))) return *text;
  textfallback::report(tag, key, "has no text that fits its arguments");
  if (auto text = attempt(stringtables::table("en"))) return *text;
  return std::string(key);
}

// Subscribers attach to the static signal, not to the defaults, so they stay connected when the
// defaults are replaced. The relay is set up or renewed only inside this call, so a new defaults
// instance is followed from the next call on.
sigc::signal<void()>& AppLanguage::signalChanged() {
  static sigc::signal<void()> changed;
  // Follow the current standard defaults (tests replace them): connect once per instance.
  static std::uint64_t observed = 0;
  static runtime::ScopedConnection connection;
  auto& defaults = runtime::UserDefaults::standard();
  if (observed != defaults.instanceID()) {
    observed = defaults.instanceID();
    connection = defaults.signalChanged(storedTagKey).connect([] { changed.emit(); });
  }
  return changed;
}
