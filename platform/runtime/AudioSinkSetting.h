#pragma once
// Which GStreamer sink element plays the program's sound (read-aloud and games).
// TALVO_AUDIO_SINK overrides the stored choice; tests set "fakesink".
// TALVO_AUDIO_SINK_SYNC ("1" or "0") sets the sink's clock sync: a fakesink
// with it on plays in real time, a silent stand-in for a sound card.
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

struct AudioSinkSetting {
  static constexpr const char* defaultsKey = "talvo.audio.sink.v1";
  static constexpr const char* environmentVariable = "TALVO_AUDIO_SINK";
  static constexpr const char* defaultSink = "autoaudiosink";
  static constexpr const char* syncEnvironmentVariable = "TALVO_AUDIO_SINK_SYNC";

  // An element factory name: letters, digits, '-' and '_' only, so a stored
  // value can never become a pipeline description.
  static bool isValidName(std::string_view name);
  // The environment's value, else the stored one, else autoaudiosink; an
  // invalid name at either place is skipped.
  static std::string sinkName();
  static void store(std::string_view name);
  // The environment's clock sync for the sink; none (also for any other value) leaves the sink's own.
  static std::optional<bool> clockSync();
};

} // namespace runtime
