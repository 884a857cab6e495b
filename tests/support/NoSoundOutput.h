#pragma once
// Environment variables set for a test's length, and a process in which no
// sound output opens: no sound server answers (PulseAudio, PipeWire, JACK) and
// ALSA has no device, as on a machine without sound hardware.
#include "runtime/AudioSinkSetting.h"
#include "support/TempTalvoHome.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Puts the old values back when it goes.
class ScopedEnvironment {
public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      if (it->second)
        setenv(it->first, it->second->c_str(), 1);
      else
        unsetenv(it->first);
    }
  }

  ScopedEnvironment& set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
    return *this;
  }

private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

class NoSoundOutput {
public:
  // `sink` is the sound-output setting tried (the program's default unless told).
  explicit NoSoundOutput(const std::string& sink = runtime::AudioSinkSetting::defaultSink) {
    const auto emptyAlsaConfig = folder.path() / "alsa.conf";
    std::ofstream(emptyAlsaConfig).put('\n');
    environment.set("PULSE_SERVER", "unix:" + (folder.path() / "no-server").string())
        .set("PIPEWIRE_REMOTE", (folder.path() / "no-server").string())
        .set("JACK_NO_START_SERVER", "1")
        .set("ALSA_CONFIG_PATH", emptyAlsaConfig.string())
        .set(runtime::AudioSinkSetting::environmentVariable, sink);
  }

  // A sound output appears (the silent stand-in sink), as a device plugged in would.
  void provide() { environment.set(runtime::AudioSinkSetting::environmentVariable, "fakesink"); }

private:
  TempFolder folder;
  ScopedEnvironment environment;
};

} // namespace testsupport
