/*
 * Reduces language identifiers to comparable forms, names them for display and detects the
 * language of a text. Matching builds on canonicalParts: languageKey adds a script where one is
 * given or implied, primaryLanguage keeps the language alone. Detection runs through one helper
 * that yields a canonical tag and the detector's confidence; detect accepts even an unsure result,
 * detectIfSure only a reliable one. No state is kept here between calls, but display names depend
 * on the app language current at the time.
 */
#include "readaloud/voices/SpeechLanguage.h"

#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "language/LocaleIdentifier.h"
#include "reader/text/Unicode.h"

#include <cld2/public/compact_lang_det.h>
#include <unicode/locid.h>

namespace readaloud {

namespace {

constexpr std::size_t minimumDetectableCharacters = 2;

icu::Locale localeForTag(std::string_view tag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale =
      icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
  // A tag ICU refuses as BCP 47 is read as an ICU locale name instead, so the caller still gets a
  // locale to ask for names.
  if (U_FAILURE(status)) return icu::Locale(std::string(tag).c_str());
  return locale;
}

// The code points of the first `count` characters.
std::string_view prefixOfCodePoints(std::string_view text, std::size_t count) {
  // i moves by whole code points, so the cut does not fall inside a UTF-8 sequence; a shorter text
  // is kept whole.
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) reader::text::nextCodePoint(text, i);
  return text.substr(0, i);
}

} // namespace

std::optional<std::string> SpeechLanguage::chineseScriptCode(std::string_view language,
                                                             std::optional<std::string_view> region) {
  if (foundation::asciiLowercased(language) != "zh") return std::nullopt;
  const std::string upper = region ? foundation::asciiUppercased(*region) : std::string();
  if (upper == "TW" || upper == "HK" || upper == "MO") return "Hant";
  return "Hans";
}

LocaleParts SpeechLanguage::canonicalParts(std::string_view identifier) {
  LocaleParts parts = parseLocaleIdentifier(identifier);
  if (parts.language.empty()) return parts;
  // ICU replaces the deprecated codes the detector still writes ("iw", "in", "ji", "jw", "tl") and
  // names the language of "cmn" or "sh".
  const LocaleParts canonical = parseLocaleIdentifier(canonicalTag(parts.language));
  if (!canonical.language.empty()) parts.language = canonical.language;
  // A script given in the identifier wins; the canonical one only fills a gap, as when an alias
  // implies a script.
  if (parts.script.empty()) parts.script = canonical.script;
  // Norwegian as the detector names it is written Bokmål, the engine's "nb"; Nynorsk is "nn" to both.
  if (parts.language == "no") parts.language = "nb";
  return parts;
}

std::string SpeechLanguage::languageKey(std::string_view identifier) {
  const LocaleParts parts = canonicalParts(identifier);
  // An identifier that yields no language still matches itself, ignoring ASCII case.
  if (parts.language.empty()) return foundation::asciiLowercased(identifier);
  const std::string language = foundation::asciiLowercased(parts.language);
  if (!parts.script.empty()) return language + "-" + foundation::asciiLowercased(parts.script);
  // Without a script, "zh-TW" becomes "zh-hant" and plain "zh" becomes "zh-hans", so both match
  // tags that spell the script out. Other languages just drop the region.
  const auto script =
      chineseScriptCode(language, parts.region.empty() ? std::nullopt : std::optional<std::string_view>(parts.region));
  if (script) return language + "-" + foundation::asciiLowercased(*script);
  return language;
}

std::string SpeechLanguage::primaryLanguage(std::string_view identifier) {
  return foundation::asciiLowercased(canonicalParts(identifier).language);
}

std::string SpeechLanguage::displayName(std::string_view identifier) {
  const icu::Locale locale = localeForTag(identifier);
  icu::UnicodeString name;
  locale.getDisplayName(localeForTag(AppLanguage::currentTag()), name);
  std::string text;
  name.toUTF8String(text);
  // ICU echoes the code back when it knows no name for it.
  if (!text.empty() && text != identifier && text != locale.getName()) return text;
  name.remove();
  locale.getDisplayName(locale, name);
  // toUTF8String appends, so the rejected first name must be cleared before the language's own
  // name is written.
  text.clear();
  name.toUTF8String(text);
  if (!text.empty() && text != identifier && text != locale.getName()) return text;
  return std::string(identifier);
}

namespace {

struct Detection {
  std::string tag;
  bool reliable = false;
};

std::optional<Detection> detected(std::string_view text) {
  const std::string_view sample =
      reader::text::trimWhitespace(prefixOfCodePoints(text, SpeechLanguage::detectionSampleLength));
  // Graphemes count here, so one letter with its combining marks is still too short to judge.
  if (reader::text::graphemeCount(sample, minimumDetectableCharacters) < minimumDetectableCharacters)
    return std::nullopt;
  bool reliable = false;
  // The true argument declares the sample plain text, so CLD2 does not treat it as HTML.
  const CLD2::Language language = CLD2::DetectLanguage(sample.data(), static_cast<int>(sample.size()), true, &reliable);
  if (language == CLD2::UNKNOWN_LANGUAGE) return std::nullopt;
  const std::string code = CLD2::LanguageCode(language);
  // "xx-Hebr" names only a script, "zz?" the detector's joke languages.
  if (code.empty() || code == "un" || code.starts_with("xx") || code.starts_with("zz")) return std::nullopt;
  return Detection{SpeechLanguage::canonicalTag(code), reliable};
}

} // namespace

std::string SpeechLanguage::detect(std::string_view text, const std::string& fallback) {
  auto found = detected(text);
  return found ? std::move(found->tag) : fallback;
}

std::optional<std::string> SpeechLanguage::detectIfSure(std::string_view text) {
  auto found = detected(text);
  if (!found || !found->reliable) return std::nullopt;
  return std::move(found->tag);
}

std::string SpeechLanguage::canonicalTag(std::string_view tag) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU needs a NUL-terminated string, which a string_view does not promise, hence the copy.
  const icu::Locale canonical = icu::Locale::createCanonical(std::string(tag).c_str());
  std::string result = canonical.toLanguageTag<std::string>(status);
  // ICU writes "und" for a locale without a language; the input is then handed back unchanged
  // rather than lost.
  if (U_FAILURE(status) || result.empty() || result == "und") return std::string(tag);
  return result;
}

std::string SpeechLanguage::systemLanguage() {
  const auto preferred = AppLanguage::systemPreferredLanguages();
  return preferred.empty() ? std::string("en") : preferred.front();
}

} // namespace readaloud
