/*
 * Settles the audio sink's name and clock sync from the environment and the stored default, with
 * one character check guarding names both when they are read and when they are stored.
 */
#include "runtime/AudioSinkSetting.h"

#include "runtime/UserDefaults.h"

#include <cstdlib>

namespace runtime {

namespace {
constexpr std::size_t maximumNameLength = 64;
}

bool AudioSinkSetting::isValidName(std::string_view name) {
  // Exactly 64 characters still pass. An empty name fails, so a variable set to nothing falls
  // through to the stored choice.
  if (name.empty() || name.size() > maximumNameLength) return false;
  for (char c : name) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::string AudioSinkSetting::sinkName() {
  if (const char* fromEnvironment = std::getenv(environmentVariable); fromEnvironment && isValidName(fromEnvironment))
    return fromEnvironment;
  if (auto stored = UserDefaults::standard().optionalString(defaultsKey); stored && isValidName(*stored))
    return *stored;
  return defaultSink;
}

void AudioSinkSetting::store(std::string_view name) {
  // An invalid name is dropped without a word, and the earlier stored choice stays.
  if (isValidName(name)) UserDefaults::standard().setString(defaultsKey, name);
}

std::optional<bool> AudioSinkSetting::clockSync() {
  const char* value = std::getenv(syncEnvironmentVariable);
  if (!value) return std::nullopt;
  const std::string_view chosen(value);
  if (chosen == "1") return true;
  if (chosen == "0") return false;
  return std::nullopt;
}

} // namespace runtime
