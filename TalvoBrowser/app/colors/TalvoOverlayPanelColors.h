#pragma once
// The day and night colour sets of overlay panels (URL-scheme help, user-script
// panels). Fixed values: they do not follow the palette.
#include <string>
#include <string_view>

#include "palvik/Rgba.h"

struct TalvoOverlayPanelColors {
  bool isNight = false;
  palvik::Rgba panel;
  palvik::Rgba control;
  palvik::Rgba border;
  palvik::Rgba panelBorder;
  palvik::Rgba text;
  palvik::Rgba muted;
  palvik::Rgba icon;
  palvik::Rgba accent;
  palvik::Rgba danger;
  palvik::Rgba switchOff;
  palvik::Rgba closeButton;

  bool operator==(const TalvoOverlayPanelColors&) const = default;

  static const TalvoOverlayPanelColors& day();
  static const TalvoOverlayPanelColors& night();
  // The night set for the dark scheme, the day set otherwise.
  static TalvoOverlayPanelColors forScheme(palvik::ColorScheme scheme);

  // "@define-color <prefix>_<field> <value>;" for every colour field, so a
  // panel's own style sheet can refer to them.
  std::string cssDefinitions(std::string_view prefix) const;
};
