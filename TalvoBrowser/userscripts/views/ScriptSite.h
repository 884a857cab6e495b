#pragma once
// The outside sites where people find userscripts, offered as shortcuts by
// the add-script screen.
#include <string>
#include <vector>

#include "foundation/URL.h"
#include "palvik/Rgba.h"

struct ScriptSite {
  std::string name; // plain text, never markup
  foundation::URL url;
  std::string mark; // the badge's monogram
  palvik::Rgba background;
  palvik::Rgba foreground;
  bool isRound = false;
  int markSize = 11;

  bool operator==(const ScriptSite&) const = default;

  // The four sites, in the order shown.
  static const std::vector<ScriptSite>& catalogue();
};
