#pragma once
// The window's tab commands: new, select, close and private tabs, tabs pages
// open for links (target-blank tabs), and downloads started by a tab. A tab
// opened for a link that only led to a file closes again and the window goes
// back to the link's tab.
#include <gtkmm.h>
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "runtime/ScopedConnection.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationHost.h"
#include "window/BrowserWindowOperations.h"
#include "workspace/WorkspaceTabs.h"

class BrowserDownloadManager;
class ExternalRedirectManager;

// What the tab commands ask of the window that holds them.
class BrowserTabCommandsOwner {
public:
  // The address field shows the selected tab's address again.
  virtual void syncAddressText() = 0;
  // A new tab is ready for its address to be typed.
  virtual void prepareNewTabInput() = 0;
  // Everything that shows or watches the page lets go of it.
  virtual void releaseViewsOf(nembra::WebPageModel* page) = 0;

protected:
  ~BrowserTabCommandsOwner() = default;
};

struct BrowserTabCommandInputs {
  WorkspaceTabs& tabs;
  BrowserDownloadManager& downloads;
  ExternalRedirectManager& redirects;
  BrowserNotices& notices;
  BrowserPresentationHost& presentationHost;
  // Asked whether the chrome takes commands.
  BrowserWindowOperations& operations;
  BrowserTabCommandsOwner& owner;
};

class BrowserTabCommands : public sigc::trackable {
public:
  explicit BrowserTabCommands(BrowserTabCommandInputs inputs);

  void newTab();
  // A private tab, whatever the selected tab is, with the caret in the address field.
  void newPrivateTab();
  void togglePrivateBrowsing();
  void openURLInNewTab(const foundation::URL& url);
  void selectTab(const foundation::UUID& id);
  void closeTab(const foundation::UUID& id);
  void closeCurrentTab();
  // The tab after (next) or before the selected one, wrapping round.
  std::optional<foundation::UUID> neighbourTabID(bool next) const;
  void showNeighbourTab(bool next);
  // Every tab, the ones on the home page too.
  std::int64_t tabCount() const;

  void openPageRequestInNewTab(const nembra::WebURLRequest& request, const foundation::UUID& sourceTabID);
  WebKitWebView* openTargetBlank(const nembra::WebViewConfiguration& configuration, WebKitNavigationAction* action,
                                 const foundation::UUID& sourceTabID);
  void updateTabMetadata(const foundation::UUID& id, const std::string& title,
                         const std::optional<foundation::URL>& url);
  // The tab, its address field and the window title follow an address that failed to load.
  void showFailedAddress(const foundation::UUID& id, const foundation::URL& url);
  // The shown page committed a navigation: the address toolbar comes back.
  void shownPageCommitted(const foundation::UUID& tabID);

private:
  // Every tab's page, shown or not, from when it is made: its downloads are
  // placed and a target-blank tab's first commit lets go of the link's tab.
  void hearPage(const foundation::UUID& tabID, nembra::WebPageModel& page);
  void handleTabDownload(WebKitDownload* download, const foundation::UUID& tabID);
  void rememberTargetBlankSource(const foundation::UUID& tabID, const foundation::UUID& sourceTabID);

  BrowserTabCommandInputs inputs;
  // Tabs opened for a link, until their first page commits: the link's tab.
  std::map<foundation::UUID, foundation::UUID> targetBlankSourceTabs;
  std::map<foundation::UUID, runtime::ConnectionSet> pageHappenings;
  runtime::ScopedConnection pageMadeConnection;
};
