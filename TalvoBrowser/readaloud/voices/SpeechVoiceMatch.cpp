#include "readaloud/voices/SpeechVoiceMatch.h"

#include "foundation/AsciiText.h"
#include "readaloud/voices/SpeechLanguage.h"

#include <unicode/uloc.h>

#include <map>

namespace readaloud {
namespace {

// The script a language is most likely written in ("Deva" for "sa"); empty when ICU cannot tell.
std::string likelyScript(const std::string& tag) {
  UErrorCode status = U_ZERO_ERROR;
  char locale[ULOC_FULLNAME_CAPACITY] = {};
  uloc_forLanguageTag(tag.c_str(), locale, sizeof locale, nullptr, &status);
  char maximized[ULOC_FULLNAME_CAPACITY] = {};
  uloc_addLikelySubtags(locale, maximized, sizeof maximized, &status);
  char script[ULOC_SCRIPT_CAPACITY] = {};
  uloc_getScript(maximized, script, sizeof script, &status);
  return U_SUCCESS(status) ? std::string(script) : std::string();
}

// How well a voice's tag reads a text of `language`: 5 language and region,
// 4 the language with no region, 3 the language in another region, 2 the
// language in another script or form, 1 another language of the script, 0 none.
struct Wanted {
  std::string key;
  std::string region;
  std::string primary;
  std::string script;
  std::map<std::string, std::string> scripts = {};

  int level(const std::string& tag) {
    const auto parts = SpeechLanguage::canonicalParts(tag);
    if (SpeechLanguage::languageKey(tag) == key) {
      if (!region.empty() && foundation::equalsIgnoringAsciiCase(parts.region, region)) return 5;
      return parts.region.empty() ? 4 : 3;
    }
    if (SpeechLanguage::primaryLanguage(tag) == primary) return 2;
    if (script.empty() || script == "Latn") return 0;
    auto found = scripts.find(parts.language);
    if (found == scripts.end()) found = scripts.emplace(parts.language, likelyScript(parts.language)).first;
    return found->second == script ? 1 : 0;
  }
};

} // namespace

std::optional<std::string> bestVoiceForLanguage(const std::vector<SpeechVoiceTag>& tags, const std::string& language) {
  const auto parts = SpeechLanguage::canonicalParts(language);
  Wanted wanted{SpeechLanguage::languageKey(language), parts.region, SpeechLanguage::primaryLanguage(language),
                parts.script.empty() ? likelyScript(parts.language) : parts.script};
  const SpeechVoiceTag* best = nullptr;
  int bestLevel = 0;
  for (const auto& tag : tags) {
    const int level = wanted.level(tag.tag);
    if (level == 0) continue;
    if (!best || level > bestLevel || (level == bestLevel && tag.priority < best->priority)) {
      best = &tag;
      bestLevel = level;
    }
  }
  return best ? std::optional<std::string>(best->voiceID) : std::nullopt;
}

} // namespace readaloud
