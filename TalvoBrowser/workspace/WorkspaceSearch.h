#pragma once
// The window's search engines (built-in and custom, and the selected one) and
// its home page address, kept in the user defaults.
#include <sigc++/signal.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/SearchEngineProfile.h"

class WorkspaceSearch {
public:
  WorkspaceSearch();

  const SearchEngineProfile& selectedEngine() const { return selectedEngine_; }
  const std::vector<SearchEngineProfile>& customEngines() const { return customEngines_; }
  const std::string& homePageURLString() const { return homePageURLString_; }

  // The built-in engines of the search locale, then the custom ones.
  std::vector<SearchEngineProfile> availableEngines() const;
  // Ignored for an engine that is not offered.
  void selectEngine(const SearchEngineProfile& engine);
  // Adds and selects the engine; none when the template is not usable.
  std::optional<SearchEngineProfile> addCustomEngine(std::string_view name, std::string_view templateText);
  // Removing the selected engine selects the locale's default.
  void removeCustomEngine(const std::string& id);
  // False, changing nothing, for text that is not a usable address.
  bool setHomePageURLString(std::string_view text);
  bool usesDefaultHomePage() const;

  sigc::signal<void()> selectedEngineChanged;
  sigc::signal<void()> customEnginesChanged;
  sigc::signal<void()> homePageURLStringChanged;

private:
  std::vector<SearchEngineProfile> customEngines_;
  SearchEngineProfile selectedEngine_;
  std::string homePageURLString_;
};
