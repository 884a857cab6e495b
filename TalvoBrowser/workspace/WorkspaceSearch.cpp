// Search engines and the home page.
#include "workspace/WorkspaceSearch.h"

#include <algorithm>

#include "home/HomePageSettings.h"
#include "runtime/UserDefaults.h"

// The custom engines must be loaded first, because the stored selection is looked up among them.
WorkspaceSearch::WorkspaceSearch() {
  auto& defaults = runtime::UserDefaults::standard();
  customEngines_ = SearchEngineProfile::loadCustomEngines(defaults);
  selectedEngine_ = SearchEngineProfile::loadSelectedEngine(customEngines_, currentSearchLocaleIdentifier(), defaults);
  homePageURLString_ = HomePageSettings::currentURLString();
}

std::vector<SearchEngineProfile> WorkspaceSearch::availableEngines() const {
  auto engines = SearchEngineProfile::builtIns(currentSearchLocaleIdentifier());
  engines.insert(engines.end(), customEngines_.begin(), customEngines_.end());
  return engines;
}

// Engines are matched by id alone, but the profile passed in is the one kept, with whatever name
// and template it carries.
void WorkspaceSearch::selectEngine(const SearchEngineProfile& engine) {
  const auto offered = availableEngines();
  if (std::none_of(offered.begin(), offered.end(), [&](const auto& e) { return e.id == engine.id; })) return;
  selectedEngine_ = engine;
  selectedEngineChanged.emit();
  SearchEngineProfile::saveSelectedID(engine, runtime::UserDefaults::standard());
}

std::optional<SearchEngineProfile> WorkspaceSearch::addCustomEngine(std::string_view name,
                                                                    std::string_view templateText) {
  auto profile = SearchEngineProfile::makeCustom(name, templateText);
  if (!profile) return std::nullopt;
  // The engine joins the list before selectEngine is called, which would otherwise ignore it as
  // not offered.
  customEngines_.push_back(*profile);
  customEnginesChanged.emit();
  SearchEngineProfile::saveCustomEngines(customEngines_, runtime::UserDefaults::standard());
  selectEngine(*profile);
  return profile;
}

// An id that is not a custom engine's, such as a built-in one, changes nothing.
void WorkspaceSearch::removeCustomEngine(const std::string& id) {
  const auto it =
      std::find_if(customEngines_.begin(), customEngines_.end(), [&](const auto& e) { return e.id == id; });
  if (it == customEngines_.end()) return;
  customEngines_.erase(it);
  customEnginesChanged.emit();
  auto& defaults = runtime::UserDefaults::standard();
  SearchEngineProfile::saveCustomEngines(customEngines_, defaults);
  // The selection is a separate copy, so erasing the engine from the list does not change it. It
  // is replaced and saved here, or the stored id would name an engine that is no longer offered.
  if (selectedEngine_.id == id) {
    selectedEngine_ = SearchEngineProfile::defaultEngine(currentSearchLocaleIdentifier());
    selectedEngineChanged.emit();
    SearchEngineProfile::saveSelectedID(selectedEngine_, defaults);
  }
}

// The normalized form is what is kept, published and saved, so the getter may return text that
// differs from what was typed.
bool WorkspaceSearch::setHomePageURLString(std::string_view text) {
  const auto normalized = HomePageSettings::normalizedURLString(text);
  if (!normalized) return false;
  homePageURLString_ = *normalized;
  homePageURLStringChanged.emit();
  HomePageSettings::save(*normalized);
  return true;
}

// Both addresses are turned into comparison keys first, so spellings that share a key count as the
// same page.
bool WorkspaceSearch::usesDefaultHomePage() const {
  return HomePageSettings::comparisonKey(homePageURLString_) ==
         HomePageSettings::comparisonKey(HomePageSettings::defaultURLString);
}
