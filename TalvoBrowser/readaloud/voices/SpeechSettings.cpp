/*
 * Rounds speeds, turns them into synthesizer rates, and keeps the speed and voice choices in the
 * standard UserDefaults. The speed and the voice map are checked when read, not when written.
 */
#include "readaloud/voices/SpeechSettings.h"

#include "runtime/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace readaloud {

int SpeechSettings::normalizedSpeed(int value) {
  // Dividing as double keeps the fraction for rounding: 120 gives 2.4, so 2 steps and 100; 130
  // gives 2.6, so 150.
  const long steps = std::lround(static_cast<double>(value) / speedStep);
  return static_cast<int>(std::clamp<long>(steps * speedStep, minimumSpeed, maximumSpeed));
}

float SpeechSettings::speechRate(int speed) {
  // Two straight lines meet at the default rate, as the slow side spans 50 and the fast side 200:
  // speed 200 gives 175 + 0.5 x 275 = 312.5.
  if (speed <= normalSpeed)
    return minimumRate + static_cast<float>(speed - minimumSpeed) / 50.0f * (defaultRate - minimumRate);
  return defaultRate + static_cast<float>(speed - normalSpeed) / 200.0f * (maximumRate - defaultRate);
}

int SpeechSettings::storedSpeed() {
  const std::int64_t stored = runtime::UserDefaults::standard().integerValue(speedKey, 0);
  // A missing key reads as 0, which is below the minimum and so gives the normal speed.
  if (stored < minimumSpeed || stored > maximumSpeed || stored % speedStep != 0) return normalSpeed;
  return static_cast<int>(stored);
}

void SpeechSettings::storeSpeed(int speed) { runtime::UserDefaults::standard().setInteger(speedKey, speed); }

std::optional<std::string> SpeechSettings::storedLegacyVoice() {
  return runtime::UserDefaults::standard().optionalString(legacyVoiceKey);
}

void SpeechSettings::storeLegacyVoice(const std::string& voiceID) {
  runtime::UserDefaults::standard().setString(legacyVoiceKey, voiceID);
}

std::map<std::string, std::string> SpeechSettings::storedVoices() {
  const auto stored = runtime::UserDefaults::standard().jsonValue(voicesKey);
  if (!stored || !stored->is_object()) return {};
  std::map<std::string, std::string> voices;
  for (const auto& [key, value] : stored->items()) {
    if (!value.is_string()) return {};
    voices[key] = value.get<std::string>();
  }
  return voices;
}

void SpeechSettings::storeVoices(const std::map<std::string, std::string>& voices) {
  runtime::UserDefaults::standard().setJson(voicesKey, nlohmann::json(voices));
}

} // namespace readaloud
