#pragma once
// Stored read-aloud settings and the speed arithmetic.
#include <map>
#include <optional>
#include <string>

namespace readaloud {

struct SpeechSettings {
  static constexpr const char* speedKey = "talvo.reader.tts.speed.v1";
  static constexpr const char* legacyVoiceKey = "talvo.reader.tts.voice.v1";
  static constexpr const char* voicesKey = "talvo.reader.tts.voices.v2";

  static constexpr int minimumSpeed = 50;
  static constexpr int normalSpeed = 100;
  static constexpr int maximumSpeed = 300;
  static constexpr int speedStep = 50;

  // The synthesizer's rates in words a minute.
  static constexpr float minimumRate = 80;
  static constexpr float defaultRate = 175;
  static constexpr float maximumRate = 450;

  // The nearest step of 50 (halves away from zero), within 50 ... 300.
  static int normalizedSpeed(int value);
  // 50 gives the minimum rate, 100 the default, 300 the maximum.
  static float speechRate(int speed);

  // A stored speed outside 50 ... 300 or off the steps reads as 100.
  static int storedSpeed();
  static void storeSpeed(int speed);
  static std::optional<std::string> storedLegacyVoice();
  static void storeLegacyVoice(const std::string& voiceID);
  // Language key to voice; a value holding anything but strings reads as empty.
  static std::map<std::string, std::string> storedVoices();
  static void storeVoices(const std::map<std::string, std::string>& voices);
};

} // namespace readaloud
