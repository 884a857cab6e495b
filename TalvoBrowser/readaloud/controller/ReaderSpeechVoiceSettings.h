#pragma once
// The voice and speed of a read-aloud session: the language of the text being
// read, the voices installed for it in the order shown, the voice chosen for
// each language (kept in the settings) and the speed. Main thread only.
#include "readaloud/voices/ReaderSpeechVoice.h"

#include <sigc++/signal.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace readaloud {

class SpeechEngine;

class ReaderSpeechVoiceSettings final {
public:
  // The stored speed and voices; the system's language until a text is read.
  ReaderSpeechVoiceSettings(SpeechEngine& engine, sigc::signal<void()>& changed);

  // A voice or speed the person chose: what is being read restarts with it.
  sigc::signal<void()> chosen;

  int speedValue() const { return speed; }
  void setSpeed(int speed);
  const std::vector<ReaderSpeechVoice>& availableVoices() const { return voices; }
  const std::optional<std::string>& selectedVoiceID() const { return selectedVoice; }
  std::set<std::string> preferredVoiceIDs() const;
  const std::string& currentLanguageIdentifier() const { return languageIdentifier; }
  std::string selectedVoiceName() const;

  std::vector<ReaderSpeechVoice> voicesFor(const std::string& languageIdentifier);
  // Detects the text's language and picks its voice.
  void updateLanguage(std::string_view text);
  // The language the book states ("en-US", "sa"): text in its language, or
  // text the detector cannot tell, is read as that tag, region and all.
  void setBookLanguage(std::string tag) { bookLanguage = std::move(tag); }
  void selectVoice(const std::string& voiceID);
  void selectPreferredVoice(const std::string& languageIdentifier);
  // The voice sheet's refresh: the voices for the current language, then its choice.
  void refreshVoices();
  // The voice of the next utterance; none lets the engine choose.
  std::optional<std::string> resolvedVoice();

private:
  SpeechEngine& engine;
  sigc::signal<void()>& changed;
  int speed = 100;
  std::vector<ReaderSpeechVoice> voices;
  std::optional<std::string> selectedVoice;
  std::string languageIdentifier;
  std::string bookLanguage;
  std::map<std::string, std::string> preferredVoiceIDsByLanguage;
  std::optional<std::string> legacyVoiceID;
  // The sorted voice list of the last language asked for, with the app language it was sorted in.
  std::optional<std::pair<std::string, std::string>> sortedVoicesKey;
  std::vector<ReaderSpeechVoice> sortedVoices;
};

} // namespace readaloud
