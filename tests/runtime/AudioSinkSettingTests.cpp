/*
 * Checks how the audio sink's name and clock sync setting are chosen from environment variables
 * and stored defaults. Both sources are shared by the whole process, so the tests clear or restore
 * what they changed.
 */
#include <gtest/gtest.h>

#include "runtime/AudioSinkSetting.h"
#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"

#include <cstdlib>

using runtime::AudioSinkSetting;

namespace {

// Sets the variable for one scope, or unsets it when given nullptr, and puts the earlier state
// back at the end.
struct SinkEnvironment {
  explicit SinkEnvironment(const char* value) {
    // Copied into a string, since the pointer from getenv may not survive the setenv below.
    if (const char* old = std::getenv(AudioSinkSetting::environmentVariable)) previous = old;
    if (value)
      setenv(AudioSinkSetting::environmentVariable, value, 1);
    else
      unsetenv(AudioSinkSetting::environmentVariable);
  }
  ~SinkEnvironment() {
    if (previous)
      setenv(AudioSinkSetting::environmentVariable, previous->c_str(), 1);
    else
      unsetenv(AudioSinkSetting::environmentVariable);
  }
  std::optional<std::string> previous;
};

} // namespace

TEST(AudioSinkSetting, EnvironmentThenStoredThenDefaultSkippingInvalidNames) {
  struct Case {
    const char* environment;
    const char* stored;
    const char* expected;
  };
  // An invalid name is skipped, not cut down: "fakesink ! filesink location=/tmp/x" gives way to
  // the stored "alsasink".
  const Case cases[] = {
      {nullptr, nullptr, "autoaudiosink"},           {nullptr, "pulsesink", "pulsesink"},
      {"fakesink", "pulsesink", "fakesink"},         {"fakesink ! filesink location=/tmp/x", "alsasink", "alsasink"},
      {nullptr, "fakesink name=x", "autoaudiosink"}, {"", "", "autoaudiosink"},
  };
  for (const auto& c : cases) {
    testsupport::TempTalvoHome home;
    // Drops the shared defaults so the previous case's stored name cannot carry over.
    runtime::UserDefaults::resetStandard();
    SinkEnvironment environment(c.environment);
    if (c.stored) runtime::UserDefaults::standard().setString(AudioSinkSetting::defaultsKey, c.stored);
    EXPECT_EQ(AudioSinkSetting::sinkName(), c.expected)
        << (c.environment ? c.environment : "-") << " / " << (c.stored ? c.stored : "-");
  }
  runtime::UserDefaults::resetStandard();
}

TEST(AudioSinkSetting, ClockSyncComesFromTheEnvironmentAsOneOrZeroOnly) {
  // Anything but "1" or "0", the empty text included, counts as unset.
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {nullptr, std::nullopt}, {"1", true}, {"0", false}, {"yes", std::nullopt}, {"", std::nullopt}};
  for (const auto& [value, expected] : cases) {
    if (value)
      setenv(AudioSinkSetting::syncEnvironmentVariable, value, 1);
    else
      unsetenv(AudioSinkSetting::syncEnvironmentVariable);
    EXPECT_EQ(AudioSinkSetting::clockSync(), expected) << (value ? value : "-");
  }
  unsetenv(AudioSinkSetting::syncEnvironmentVariable);
}
