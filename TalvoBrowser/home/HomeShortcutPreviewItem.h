#pragma once
// One cell of the home grid: a shortcut and whether a sponsor placed it.
#include <string>

#include "home/HomeShortcut.h"

struct HomeShortcutPreviewItem {
  HomeShortcut shortcut;
  bool isSponsored = false;

  // "organic:" or "sponsored:" and the address text, so one address may show as both.
  std::string id() const { return (isSponsored ? "sponsored:" : "organic:") + shortcut.input; }

  bool operator==(const HomeShortcutPreviewItem&) const = default;
};
