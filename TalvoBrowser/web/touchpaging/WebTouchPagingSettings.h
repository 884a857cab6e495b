#pragma once
// The stored switch, layout and direction switch of paging by clicks, shared
// by every window.
#include "web/touchpaging/WebTouchPagingMode.h"

struct WebTouchPagingSettings {
  static constexpr const char* enabledKey = "talvo.web-touch-paging.enabled.v1";
  static constexpr const char* modeKey = "talvo.web-touch-paging.mode.v1";
  static constexpr const char* directionSwitchedKey = "talvo.web-touch-paging.direction-switched.v1";

  // Off when nothing is stored.
  static bool isEnabled();
  static void setEnabled(bool enabled);
  // The stored raw value; a text that names no layout (or none) gives bottomLeftRight.
  static WebTouchPagingMode mode();
  static void setMode(WebTouchPagingMode mode);
  // With it on, the page-up region pages down and the jumps change places.
  static bool isDirectionSwitched();
  static void setDirectionSwitched(bool switched);
};
