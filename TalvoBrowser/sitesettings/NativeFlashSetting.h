#pragma once
// Whether embedded players run natively rather than in the page, one switch
// for every window.
struct NativeFlashSetting {
  static constexpr const char* defaultsKey = "talvo.web.native-flash.v1";

  // Off when nothing is stored.
  static bool isPreferred();
  static void setPreferred(bool preferred);
};
