#pragma once
// The window's clear-data sheet: its two launchers (all sites from the more
// menu, the selected tab's site from the site controls) and the clearing it
// runs for the sheet: the site's history, its downloads, then its website
// data, in that order; the sheet hears once how it ended.
#include <functional>
#include <optional>
#include <string>

#include "library/ClearBrowsingDataRequest.h"
#include "library/ClearBrowsingDataView.h"
#include "runtime/LifetimeToken.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceLibrary.h"
#include "workspace/WorkspaceTabs.h"

class BrowserDownloadManager;
class ExternalRedirectManager;

struct BrowserClearDataInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  WorkspaceLibrary& library;
  BrowserDownloadManager& downloads;
  ExternalRedirectManager& redirects;
};

class BrowserClearData {
public:
  // Adds the sheet to the host's registry.
  explicit BrowserClearData(BrowserClearDataInputs inputs);

  // The more menu's entry: the sheet for all sites.
  void showClearData();
  // The site controls' entry: the sheet for the selected tab's host, or for
  // all sites when the tab has none.
  void showSiteClearData();
  ClearBrowsingDataScope scope() const { return scope_; }

  // Clears what the request asks for: for the host the sheet shows when the
  // request is for the current site, else for every site. The completion
  // comes exactly once; a failure whose sheet has closed shows as a toast.
  void clearBrowsingData(const ClearBrowsingDataRequest& request, const std::optional<std::string>& shownHost,
                         ClearBrowsingDataCompletion completion);

  // The selected tab's host, when the tab has a URL with a non-empty host.
  std::optional<std::string> selectedHost() const;

private:
  void registerPanel();
  void show(ClearBrowsingDataScope scope);

  BrowserClearDataInputs inputs;
  ClearBrowsingDataScope scope_ = ClearBrowsingDataScope::allSites;
  // Website data answer after the engine is done, perhaps after the window.
  runtime::LifetimeToken lifetime;
};
