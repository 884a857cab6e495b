#pragma once
// The window's content-blocking screen: whether it edits the global settings
// or one site, how it is opened from the more menu and from the site
// controls, and how its actions reach the workspace.
#include <optional>
#include <vector>

#include "contentblocking/AdBlockState.h"
#include "contentblocking/screen/TalvoAdBlockOwner.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceContentBlocking.h"

struct TalvoAdBlockValues;

struct BrowserAdBlockSheetInputs {
  const BrowserScreenHost& host;
  WorkspaceContentBlocking& contentBlocking;
};

class BrowserAdBlockSheet : private TalvoAdBlockOwner {
public:
  // Adds the screen's row to the host's registry.
  explicit BrowserAdBlockSheet(BrowserAdBlockSheetInputs inputs);
  ~BrowserAdBlockSheet();
  BrowserAdBlockSheet(const BrowserAdBlockSheet&) = delete;
  BrowserAdBlockSheet& operator=(const BrowserAdBlockSheet&) = delete;

  // The more menu's entry: closes the menu and opens the global settings.
  void showAdBlock();
  // The site controls' entry for the page's address: closes the site
  // controls and opens the settings of the address's site; an address
  // without a site key opens nothing.
  void showSiteAdBlock(const foundation::URL& url);
  // The screen's dismiss: the flag goes first, then the scope.
  void closeAdBlock();

  const std::optional<AdBlockScope>& scope() const { return scope_; }

private:
  TalvoAdBlockValues values() const;
  // The screen's requests, each for the scope it reads when it runs.
  void setEnabled(bool on) override;
  void setBuiltInEnabled(bool on) override;
  void saveCustomRules(std::string text) override;
  void setSubscription(const std::string& id, bool on) override;
  void updateSubscriptions(const std::set<std::string>& ids) override;
  void cancelSubscriptionUpdates(const std::set<std::string>& ids) override;
  void addSubscription(const std::string& title, const foundation::URL& url) override;
  void removeSubscription(const std::string& id) override;
  void dismiss() override;

  BrowserAdBlockSheetInputs inputs;
  std::optional<AdBlockScope> scope_;
  runtime::ConnectionSet connections;
};
