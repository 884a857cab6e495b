/*
 * Builds one fixed overlay configuration for benchmarks, with the same button places in portrait
 * and landscape so that the area's shape does not change them.
 */
#pragma once
// A shown, playing controller with 12 action buttons spread over the area.
#include <string>

#include "virtualcontroller/VirtualControllerOverlayTypes.h"

inline VirtualControllerOverlayConfiguration twelveButtonConfiguration() {
  VirtualControllerOverlayConfiguration configuration;
  configuration.isVisible = true;
  configuration.sessionID = "bench";
  configuration.allowsExpandedControls = true;
  configuration.languageTag = "en";
  configuration.buttons.clear();
  for (int i = 0; i < 12; ++i) {
    const std::string id = "action-" + std::to_string(i);
    configuration.buttons.push_back({id, "B" + std::to_string(i), "Button " + std::to_string(i)});
    // Four columns by three rows: i % 4 picks the column and i / 4 the row, so button 6 is at 0.75
    // and 0.60.
    const VirtualControllerOverlayPlacement placement{0.55 + 0.1 * (i % 4), 0.45 + 0.15 * (i / 4), 56};
    configuration.layouts.portrait.buttons[id] = placement;
    configuration.layouts.landscape.buttons[id] = placement;
  }
  return configuration;
}
