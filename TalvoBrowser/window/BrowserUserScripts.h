#pragma once
// The window's user-script manager: opened from the more menu for all sites,
// from the site controls for one site, or by a page that links to a script
// (which the manager then fetches once and offers to install). Its actions go
// to the workspace's script operations.
#include <cstdint>
#include <functional>
#include <vector>

#include <sigc++/connection.h>

#include "runtime/ScopedConnection.h"
#include "userscripts/TalvoScriptsSheet.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspacePageRequests.h"
#include "workspace/WorkspaceUserScripts.h"

struct BrowserUserScriptsInputs {
  const BrowserScreenHost& host;
  WorkspacePageRequests& requests;
  WorkspaceUserScripts& userScripts;
};

class BrowserUserScripts : private TalvoScriptsOwner {
public:
  explicit BrowserUserScripts(BrowserUserScriptsInputs inputs);
  ~BrowserUserScripts();
  BrowserUserScripts(const BrowserUserScripts&) = delete;
  BrowserUserScripts& operator=(const BrowserUserScripts&) = delete;

  // For all sites.
  void showUserScripts();
  // For one site; a scope without a site key opens nothing.
  void showSiteUserScripts(const UserScriptScope& scope);
  // Takes the workspace's pending script address (once) and offers it.
  void presentRequestedUserScriptInstall();
  void closeUserScripts();

  // What the manager is given now.
  TalvoScriptsInputs sheetInputs() const;

private:
  void present(std::optional<UserScriptScope> scope, std::optional<foundation::URL> address);
  // The manager's requests, each for the scope the window shows when it runs.
  void setEnabled(const std::string& id, bool enabled) override;
  void resetDomainOverride() override;
  void install(const UserScriptRecord& record) override;
  void save(const UserScriptRecord& record) override;
  void remove(const std::string& id) override;
  void download(const foundation::URL& address, std::function<void(DownloadResult)> done) override;
  void openURL(const foundation::URL& url) override;
  void dismiss() override;

  BrowserUserScriptsInputs inputs;
  // Each opening is a new presentation: a shown manager from an earlier one is made afresh.
  std::uint64_t presentation = 0;
  std::uint64_t madeFor = 0;
  runtime::ConnectionSet connections;
};
