#pragma once
// Night mode of pages, one switch for every window and the text reader.
struct NightModeSetting {
  static constexpr const char* defaultsKey = "talvo.night-mode.enabled.v1";

  // Off when nothing is stored.
  static bool isEnabled();
  static void setEnabled(bool enabled);
};
