/*
 * Turns typed text into an http or https address and keeps it in user defaults as the home page.
 * Saving and loading pass through the same normalisation, so a stored value that fails it is
 * passed over for the default, and text that fails on save leaves the earlier value in place.
 */
#include "home/HomePageSettings.h"

#include "browser-model/TypedAddressScheme.h"
#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"
#include "foundation/URLComponents.h"
#include "runtime/UserDefaults.h"

std::string HomePageSettings::comparisonKey(std::string_view text) {
  auto trimmed = ostrel::text::trimmingWhiteSpace(text);
  return std::string(foundation::trimmingCharacters(trimmed, "/"));
}

std::optional<std::string> HomePageSettings::normalizedURLString(std::string_view text) {
  const auto trimmed = ostrel::text::trimmingWhiteSpace(text);
  if (trimmed.empty() || ostrel::text::containsWhiteSpace(trimmed)) return std::nullopt;
  std::string candidate(trimmed);
  // The scheme goes on before parsing, since the checks below need one. The test is for "://" and
  // not for a colon, so "localhost:8080" gets one too.
  if (candidate.find("://") == std::string::npos) candidate = ostrel::withTypedScheme(candidate);
  const auto components = foundation::URLComponents::parse(candidate);
  if (!components || !components->scheme) return std::nullopt;
  const std::string scheme = foundation::asciiLowercased(*components->scheme);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  if (!components->percentEncodedHost || components->percentEncodedHost->empty()) return std::nullopt;
  if (!components->url()) return std::nullopt;
  return candidate;
}

std::string HomePageSettings::currentURLString() {
  const auto stored = runtime::UserDefaults::standard().optionalString(defaultsKey);
  if (stored)
    if (auto normalized = normalizedURLString(*stored)) return *normalized;
  return defaultURLString;
}

void HomePageSettings::save(std::string_view text) {
  if (const auto normalized = normalizedURLString(text))
    runtime::UserDefaults::standard().setString(defaultsKey, *normalized);
}
