#pragma once
// Engines for the search settings tests. None has an icon address, and the
// views get a loader that never goes online, so no test reaches the internet.
#include <vector>

#include "search/SearchEngineProfile.h"
#include "search/settings/SearchEngineIconLoader.h"

inline SearchEngineProfile offlineBuiltIn(const std::string& id) {
  for (auto engine : SearchEngineProfile::allBuiltIns()) {
    if (engine.id == id) {
      engine.iconURL.reset();
      return engine;
    }
  }
  return {};
}

inline SearchEngineProfile offlineCustom(const std::string& name, const std::string& templateText) {
  auto engine = *SearchEngineProfile::makeCustom(name, templateText);
  engine.iconURL.reset();
  return engine;
}
