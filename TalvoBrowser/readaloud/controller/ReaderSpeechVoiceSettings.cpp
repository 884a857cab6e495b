#include "readaloud/controller/ReaderSpeechVoiceSettings.h"

#include "language/AppLanguage.h"
#include "readaloud/engine/SpeechEngine.h"
#include "readaloud/voices/SpeechLanguage.h"
#include "readaloud/voices/SpeechSettings.h"
#include "readaloud/voices/SpeechVoiceOrdering.h"

#include <algorithm>

namespace readaloud {

ReaderSpeechVoiceSettings::ReaderSpeechVoiceSettings(SpeechEngine& engine, sigc::signal<void()>& changed)
    : engine(engine), changed(changed), speed(SpeechSettings::storedSpeed()),
      selectedVoice(SpeechSettings::storedLegacyVoice()), languageIdentifier(SpeechLanguage::systemLanguage()),
      preferredVoiceIDsByLanguage(SpeechSettings::storedVoices()), legacyVoiceID(selectedVoice) {}

std::set<std::string> ReaderSpeechVoiceSettings::preferredVoiceIDs() const {
  std::set<std::string> ids;
  for (const auto& [key, id] : preferredVoiceIDsByLanguage) ids.insert(id);
  return ids;
}

std::vector<ReaderSpeechVoice> ReaderSpeechVoiceSettings::voicesFor(const std::string& language) {
  // Sorting names every language through ICU: keep the last list while nothing changed.
  std::pair<std::string, std::string> key{language, AppLanguage::currentTag()};
  if (sortedVoicesKey != key) {
    sortedVoices = SpeechVoiceOrdering::sorted(engine.installedVoices(), language);
    sortedVoicesKey = std::move(key);
  }
  return sortedVoices;
}

void ReaderSpeechVoiceSettings::updateLanguage(std::string_view text) {
  if (bookLanguage.empty()) {
    languageIdentifier = SpeechLanguage::detect(text, languageIdentifier);
  } else {
    // The book's tag, region and all, unless the detector is sure the text is in another language.
    const auto sure = SpeechLanguage::detectIfSure(text);
    const bool other = sure && SpeechLanguage::primaryLanguage(*sure) != SpeechLanguage::primaryLanguage(bookLanguage);
    languageIdentifier = other ? *sure : bookLanguage;
  }
  voices = voicesFor(languageIdentifier);
  selectPreferredVoice(languageIdentifier);
  changed.emit();
}

void ReaderSpeechVoiceSettings::refreshVoices() {
  sortedVoicesKey.reset();
  voices = voicesFor(languageIdentifier);
  selectPreferredVoice(languageIdentifier);
  changed.emit();
}

void ReaderSpeechVoiceSettings::selectPreferredVoice(const std::string& language) {
  const std::string key = SpeechLanguage::languageKey(language);
  const std::vector<const ReaderSpeechVoice*> candidates = SpeechVoiceOrdering::voicesReading(voices, language);
  auto isCandidate = [&](const std::string& id) {
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](const ReaderSpeechVoice* voice) { return voice->id == id; });
  };
  auto isInstalled = [&](const std::string& id) {
    return std::any_of(voices.begin(), voices.end(), [&](const ReaderSpeechVoice& voice) { return voice.id == id; });
  };
  // A voice the person chose for this language reads it, whatever language the voice is made for.
  if (auto preferred = preferredVoiceIDsByLanguage.find(key);
      preferred != preferredVoiceIDsByLanguage.end() && isInstalled(preferred->second)) {
    selectedVoice = preferred->second;
  } else if (legacyVoiceID && isCandidate(*legacyVoiceID)) {
    // The old single-voice setting is adopted once, for its language.
    selectedVoice = *legacyVoiceID;
    preferredVoiceIDsByLanguage[key] = *legacyVoiceID;
    SpeechSettings::storeVoices(preferredVoiceIDsByLanguage);
    legacyVoiceID.reset();
  } else if (auto engineChoice = engine.defaultVoiceID(language);
             engineChoice && (isCandidate(*engineChoice) || candidates.empty())) {
    // All espeak voices share one quality, so the list's first is only the
    // alphabetically first region; the engine's own voice for the language and
    // region reads better, and without one for the language its voice for the script.
    selectedVoice = *engineChoice;
  } else {
    selectedVoice = candidates.empty() ? std::nullopt : std::optional<std::string>(candidates.front()->id);
  }
  changed.emit();
}

void ReaderSpeechVoiceSettings::selectVoice(const std::string& voiceID) {
  const auto found =
      std::find_if(voices.begin(), voices.end(), [&](const ReaderSpeechVoice& voice) { return voice.id == voiceID; });
  if (found == voices.end()) return;
  // Chosen while this text is read, the voice reads it, also one made for another language (Cantonese
  // or Mandarin for a traditional Chinese book, a voice for a misjudged language): it is remembered for
  // the text's language and for its own.
  preferredVoiceIDsByLanguage[SpeechLanguage::languageKey(found->language)] = voiceID;
  preferredVoiceIDsByLanguage[SpeechLanguage::languageKey(languageIdentifier)] = voiceID;
  SpeechSettings::storeVoices(preferredVoiceIDsByLanguage);
  selectedVoice = voiceID;
  SpeechSettings::storeLegacyVoice(voiceID);
  chosen.emit();
  changed.emit();
}

std::optional<std::string> ReaderSpeechVoiceSettings::resolvedVoice() {
  const std::string key = SpeechLanguage::languageKey(languageIdentifier);
  if (selectedVoice) {
    const auto found = std::find_if(voices.begin(), voices.end(),
                                    [&](const ReaderSpeechVoice& voice) { return voice.id == *selectedVoice; });
    const auto chosen = preferredVoiceIDsByLanguage.find(key);
    const bool chosenForLanguage = chosen != preferredVoiceIDsByLanguage.end() && chosen->second == *selectedVoice;
    const auto reading = SpeechVoiceOrdering::voicesReading(voices, languageIdentifier);
    if (found != voices.end() &&
        (chosenForLanguage || std::find(reading.begin(), reading.end(), &*found) != reading.end()))
      return found->id;
  }
  if (auto fallback = engine.defaultVoiceID(languageIdentifier)) return fallback;
  const auto reading = SpeechVoiceOrdering::voicesReading(voices, languageIdentifier);
  if (!reading.empty()) return reading.front()->id;
  return std::nullopt;
}

std::string ReaderSpeechVoiceSettings::selectedVoiceName() const {
  if (selectedVoice) {
    for (const auto& voice : voices) {
      if (voice.id == *selectedVoice) return voice.name;
    }
  }
  return AppLanguage::localized("reader.tts.systemVoice");
}

void ReaderSpeechVoiceSettings::setSpeed(int value) {
  const int normalized = SpeechSettings::normalizedSpeed(value);
  if (normalized == speed) return;
  speed = normalized;
  SpeechSettings::storeSpeed(speed);
  chosen.emit();
  changed.emit();
}

} // namespace readaloud
