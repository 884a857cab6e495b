#pragma once
// What the workspace's settings collaborators may do with the window's pages:
// visit every tab's page to push a setting, and reach the selected tab and its
// page. They never make, keep or close pages.
#include <functional>
#include <optional>

#include "browser-model/BrowserSession.h"
#include "nembra/WebPageModel.h"

struct WorkspacePages {
  using Visitor = std::function<void(nembra::WebPageModel&)>;

  // Calls the visitor with each page the window holds for a tab.
  std::function<void(const Visitor&)> forEach;
  std::function<std::optional<ostrel::BrowserTab>()> selectedTab;
  // The tab's page when it has one; none is made.
  std::function<nembra::WebPageModel*(const foundation::UUID&)> page;
};
