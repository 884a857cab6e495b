/*
 * Works out the user's languages and region from the POSIX locale variables. The environment is
 * first copied into a plain struct, and the functions that choose from it read only that struct.
 * They share one rule for picking the messages locale, and an unset, "C" or "POSIX" locale makes
 * them return their default early.
 */
#include "language/LocaleIdentifier.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/AsciiText.h"

namespace {

// The empty check is needed because all_of is true for an empty range.
bool isAlpha(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isalpha(c); });
}

bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isdigit(c); });
}

// Cuts at whichever mark comes first: "de_DE.UTF-8@euro" becomes "de_DE".
std::string_view stripCodesetAndModifier(std::string_view identifier) {
  const auto cut = identifier.find_first_of(".@");
  return cut == std::string_view::npos ? identifier : identifier.substr(0, cut);
}

// Compares after the cut, so "C.UTF-8" counts as "C" too.
bool isPosixLocale(std::string_view value) {
  const auto base = stripCodesetAndModifier(value);
  return base == "C" || base == "POSIX";
}

std::string envOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The result refers into the environment passed in, which must outlive it. An empty variable is
// passed over like an unset one.
const std::string& messagesLocale(const LocaleEnvironment& environment) {
  if (!environment.lcAll.empty()) return environment.lcAll;
  if (!environment.lcMessages.empty()) return environment.lcMessages;
  return environment.lang;
}

std::string toIdentifier(std::string_view value) {
  std::string out(stripCodesetAndModifier(value));
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

} // namespace

LocaleParts parseLocaleIdentifier(std::string_view identifier) {
  LocaleParts parts;
  const std::string_view base = stripCodesetAndModifier(identifier);
  std::vector<std::string_view> subtags;
  size_t start = 0;
  // With <= a trailing separator still yields its empty last piece: "zh_" splits into "zh" and "".
  while (start <= base.size()) {
    const auto end = base.find_first_of("-_", start);
    const auto piece = base.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    subtags.push_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (subtags.empty()) return parts;

  size_t index = 0;
  const auto first = subtags[0];
  if (isAlpha(first) && first.size() >= 2 && first.size() <= 8) {
    parts.language = foundation::asciiLowercased(first);
    index = 1;
  } else {
    return parts;
  }
  // The index moves on only when a script is found, so the region is looked for third in
  // "zh-Hant-TW" but second in "zh-TW".
  if (index < subtags.size() && subtags[index].size() == 4 && isAlpha(subtags[index])) {
    parts.script = std::string(subtags[index]);
    ++index;
  }
  if (index < subtags.size()) {
    const auto candidate = subtags[index];
    // Only this one subtag is tried as a region; a variant in its place leaves the region empty.
    if ((candidate.size() == 2 && isAlpha(candidate)) || (candidate.size() == 3 && isDigits(candidate))) {
      parts.region = foundation::asciiUppercased(candidate);
    }
  }
  return parts;
}

LocaleEnvironment LocaleEnvironment::current() {
  return LocaleEnvironment{envOrEmpty("LANGUAGE"), envOrEmpty("LC_ALL"), envOrEmpty("LC_MESSAGES"), envOrEmpty("LANG")};
}

std::vector<std::string> preferredLanguages(const LocaleEnvironment& environment) {
  const std::string& locale = messagesLocale(environment);
  if (locale.empty() || isPosixLocale(locale)) return {"en"};

  std::vector<std::string> result;
  auto add = [&result](std::string_view value) {
    if (value.empty() || isPosixLocale(value)) return;
    std::string identifier = toIdentifier(value);
    if (identifier.empty()) return;
    // Compared after conversion, so "de_DE.UTF-8" and "de-DE" count as one and the earlier place
    // is kept.
    if (std::find(result.begin(), result.end(), identifier) == result.end()) result.push_back(std::move(identifier));
  };
  std::string_view list = environment.language;
  while (!list.empty()) {
    const auto colon = list.find(':');
    add(list.substr(0, colon));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  // The messages locale comes after the list: LANGUAGE "de:en_GB" with LANG "de_DE.UTF-8" gives
  // de, en-GB, de-DE.
  add(locale);
  // Reached empty when the locale is nothing but a codeset or modifier, such as ".UTF-8".
  if (result.empty()) result.push_back("en");
  return result;
}

std::string currentRegion(const LocaleEnvironment& environment) {
  const std::string& locale = messagesLocale(environment);
  if (locale.empty() || isPosixLocale(locale)) return {};
  return parseLocaleIdentifier(locale).region;
}

std::string currentLocaleIdentifier(const LocaleEnvironment& environment) {
  const std::string& locale = messagesLocale(environment);
  if (locale.empty() || isPosixLocale(locale)) return {};
  return toIdentifier(locale);
}
