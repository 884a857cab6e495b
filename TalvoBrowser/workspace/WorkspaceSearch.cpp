// Search engines and the home page.
#include "home/HomePageSettings.h"
#include "runtime/UserDefaults.h"
#include "workspace/BrowserWorkspace.h"

std::vector<SearchEngineProfile> BrowserWorkspace::availableSearchEngines() const {
  auto engines = SearchEngineProfile::builtIns(currentSearchLocaleIdentifier());
  engines.insert(engines.end(), customSearchEngines_.begin(), customSearchEngines_.end());
  return engines;
}

void BrowserWorkspace::selectSearchEngine(const SearchEngineProfile& engine) {
  const auto offered = availableSearchEngines();
  if (std::none_of(offered.begin(), offered.end(), [&](const auto& e) { return e.id == engine.id; })) return;
  selectedSearchEngine_ = engine;
  selectedSearchEngineChanged.emit();
  SearchEngineProfile::saveSelectedID(engine, runtime::UserDefaults::standard());
}

std::optional<SearchEngineProfile> BrowserWorkspace::addCustomSearchEngine(std::string_view name,
                                                                           std::string_view templateText) {
  auto profile = SearchEngineProfile::makeCustom(name, templateText);
  if (!profile) return std::nullopt;
  customSearchEngines_.push_back(*profile);
  customSearchEnginesChanged.emit();
  SearchEngineProfile::saveCustomEngines(customSearchEngines_, runtime::UserDefaults::standard());
  selectSearchEngine(*profile);
  return profile;
}

void BrowserWorkspace::removeCustomSearchEngine(const std::string& id) {
  const auto it = std::find_if(customSearchEngines_.begin(), customSearchEngines_.end(),
                               [&](const auto& e) { return e.id == id; });
  if (it == customSearchEngines_.end()) return;
  customSearchEngines_.erase(it);
  customSearchEnginesChanged.emit();
  auto& defaults = runtime::UserDefaults::standard();
  SearchEngineProfile::saveCustomEngines(customSearchEngines_, defaults);
  if (selectedSearchEngine_.id == id) {
    selectedSearchEngine_ = SearchEngineProfile::defaultEngine(currentSearchLocaleIdentifier());
    selectedSearchEngineChanged.emit();
    SearchEngineProfile::saveSelectedID(selectedSearchEngine_, defaults);
  }
}

bool BrowserWorkspace::setHomePageURLString(std::string_view text) {
  const auto normalized = HomePageSettings::normalizedURLString(text);
  if (!normalized) return false;
  homePageURLString_ = *normalized;
  homePageURLStringChanged.emit();
  HomePageSettings::save(*normalized);
  return true;
}

bool BrowserWorkspace::usesDefaultHomePage() const {
  return HomePageSettings::comparisonKey(homePageURLString_) ==
         HomePageSettings::comparisonKey(HomePageSettings::defaultURLString);
}

void BrowserWorkspace::loadHomePageIfCustom(const foundation::UUID& tabID) {
  if (usesDefaultHomePage()) return;
  selectTab(tabID);
  (void)submitAddress(homePageURLString_);
}
