#pragma once
// What the window's pages ask of it that needs the screen: the shown page's
// link and image card, a new tab for a link or a script's window, another
// application for an address, and its loads, commits and scrolls for the
// chrome; and, for every tab's page from its making, where a download it
// starts goes. A tab opened for a link that only led to a file closes again
// and the window goes back to the link's tab. What changes the model (titles,
// addresses, visits, icons) the workspace hears itself.
#include <gtkmm.h>
#include <webkit/webkit.h>

#include <map>

#include "runtime/ScopedConnection.h"
#include "web/WebPageView.h"
#include "workspace/WorkspaceTabs.h"

class BrowserAddressEntry;
class BrowserContextMenuHandling;
class BrowserDownloadManager;
class BrowserNotices;
class BrowserPresentationHost;
class BrowserTabCommands;
class ExternalRedirectManager;
class WebTranslationController;

struct BrowserPageViewsInputs {
  WorkspaceTabs& tabs;
  // Closes a tab that only led to a file.
  BrowserTabCommands& tabCommands;
  BrowserAddressEntry& address;
  BrowserDownloadManager& downloads;
  ExternalRedirectManager& redirects;
  BrowserContextMenuHandling& contextMenu;
  WebTranslationController& translation;
  BrowserNotices& notices;
  // Asked whether the address field is being typed in.
  BrowserPresentationHost& presentationHost;
};

class BrowserPageViews : public sigc::trackable, private WebPageViewOwner {
public:
  explicit BrowserPageViews(BrowserPageViewsInputs inputs);
  BrowserPageViews(const BrowserPageViews&) = delete;
  BrowserPageViews& operator=(const BrowserPageViews&) = delete;

  // What the view of a tab's page is given: this as its owner.
  WebPageViewInputs inputsFor(const ostrel::BrowserTab& tab);

private:
  void requestExternalNavigation(const foundation::URL& target, const std::optional<foundation::URL>& source,
                                 bool isPrivate) override;
  void requestNewWindow(const foundation::UUID& source, const nembra::WebURLRequest& request) override;
  WebKitWebView* requestNewWebView(const foundation::UUID& source, const nembra::WebViewConfiguration& configuration,
                                   WebKitNavigationAction* action) override;
  void requestContextMenu(const nembra::WebPageContextElement& element) override;
  void pageLoaded(nembra::WebPageModel& page) override;
  void shownPageCommitted(const foundation::UUID& tab) override;
  void pageScrolled(const foundation::UUID& tab, const nembra::WebPageScrollSample& sample) override;

  // Every tab's page, shown or not, from when it is made: its downloads are
  // placed and a target-blank tab's first commit lets go of the link's tab.
  void hearPage(const foundation::UUID& tabID, nembra::WebPageModel& page);
  void forgetPage(const foundation::UUID& tabID);
  // The tab a page's link opens from, when it may: only web addresses, only from a tab that is still open.
  std::optional<ostrel::BrowserTab> linkSourceTab(const foundation::UUID& source, const foundation::URL& target) const;
  void placeDownload(WebKitDownload* download, const foundation::UUID& tabID);
  void rememberLinkTab(const foundation::UUID& tabID, const foundation::UUID& sourceTabID);
  // The address field shows the tab's address again, unless the person is typing there.
  void syncAddressIfSelected(const foundation::UUID& tabID);

  BrowserPageViewsInputs inputs;
  // Tabs opened for a link, until their first page commits: the link's tab.
  std::map<foundation::UUID, foundation::UUID> linkTabs;
  std::map<foundation::UUID, runtime::ConnectionSet> heardPages;
  runtime::ConnectionSet workspacePages;
};
