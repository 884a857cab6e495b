/*
 * Sorts voices for display and picks those that can read a given language. Both rest on match,
 * which compares language keys first and primary languages second. A sort builds one context
 * holding the collator and the results already worked out per language tag, and each comparison
 * goes through its before method. The context lasts for one call, so the next sort takes up a
 * changed app language.
 */
#include "readaloud/voices/SpeechVoiceOrdering.h"

#include "language/AppLanguage.h"
#include "readaloud/voices/SpeechLanguage.h"

#include <unicode/coll.h>

#include <algorithm>
#include <map>
#include <memory>

namespace readaloud {

namespace {

// Numeric collation in the app language, so "Voice 2" comes before "Voice 10".
class NameComparison {
public:
  NameComparison() {
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = AppLanguage::currentTag();
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    // ICU calls return at once when handed a failed status, so a tag that could not be converted
    // must not block creating the collator.
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) collator.reset();
    if (collator) {
      collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
      // Secondary strength tells accents apart but not case, so "anna" and "Anna" compare equal.
      collator->setStrength(icu::Collator::SECONDARY);
    }
  }

  // Negative, zero or positive.
  int compare(const std::string& a, const std::string& b) const {
    // Without a collator, names fall back to plain byte order, where "Voice 10" comes before
    // "Voice 2".
    if (!collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compareUTF8(a, b, status);
    return U_FAILURE(status) ? a.compare(b) : static_cast<int>(result);
  }

private:
  std::unique_ptr<icu::Collator> collator;
};

// Remembers match levels and display names by language tag, since a sort asks for the same few
// tags again and again.
struct OrderingContext {
  std::string language;
  NameComparison names;
  std::map<std::string, std::string> displayNames;
  std::map<std::string, int> matches;

  int matchOf(const std::string& voiceLanguage) {
    auto found = matches.find(voiceLanguage);
    if (found == matches.end())
      found = matches.emplace(voiceLanguage, SpeechVoiceOrdering::match(voiceLanguage, language)).first;
    return found->second;
  }

  const std::string& displayName(const std::string& language) {
    auto found = displayNames.find(language);
    if (found == displayNames.end())
      found = displayNames.emplace(language, SpeechLanguage::displayName(language)).first;
    return found->second;
  }

  // Each criterion decides only when those before it tie. For "en", voices of "en-GB" and "en-US"
  // both match at 2, so the display name separates the regions before quality counts.
  bool before(const ReaderSpeechVoice& a, const ReaderSpeechVoice& b) {
    const int aMatches = matchOf(a.language);
    const int bMatches = matchOf(b.language);
    if (aMatches != bMatches) return aMatches > bMatches;
    if (int byLanguage = names.compare(displayName(a.language), displayName(b.language)); byLanguage != 0)
      return byLanguage < 0;
    if (a.qualityRank() != b.qualityRank()) return a.qualityRank() > b.qualityRank();
    return names.compare(a.name, b.name) < 0;
  }
};

} // namespace

// "en-US" and "en-GB" share the key "en" and give 2; "zh-TW" and "zh-CN" differ in script and give
// 1.
int SpeechVoiceOrdering::match(const std::string& voiceLanguage, const std::string& language) {
  if (SpeechLanguage::languageKey(voiceLanguage) == SpeechLanguage::languageKey(language)) return 2;
  return SpeechLanguage::primaryLanguage(voiceLanguage) == SpeechLanguage::primaryLanguage(language) ? 1 : 0;
}

std::vector<const ReaderSpeechVoice*> SpeechVoiceOrdering::voicesReading(const std::vector<ReaderSpeechVoice>& voices,
                                                                         const std::string& language) {
  // The pointers refer into the caller's vector and hold only while it lives and is not changed.
  std::vector<const ReaderSpeechVoice*> own;
  std::vector<const ReaderSpeechVoice*> related;
  for (const auto& voice : voices) {
    const int level = match(voice.language, language);
    if (level == 2) own.push_back(&voice);
    if (level == 1) related.push_back(&voice);
  }
  return own.empty() ? related : own;
}

bool SpeechVoiceOrdering::sortsBefore(const ReaderSpeechVoice& a, const ReaderSpeechVoice& b,
                                      const std::string& language) {
  OrderingContext context{language, {}, {}, {}};
  return context.before(a, b);
}

std::vector<ReaderSpeechVoice> SpeechVoiceOrdering::sorted(std::vector<ReaderSpeechVoice> voices,
                                                           const std::string& language) {
  OrderingContext context{language, {}, {}, {}};
  // The stable sort leaves voices that tie on every criterion in their incoming order.
  std::stable_sort(voices.begin(), voices.end(),
                   [&](const ReaderSpeechVoice& a, const ReaderSpeechVoice& b) { return context.before(a, b); });
  return voices;
}

} // namespace readaloud
