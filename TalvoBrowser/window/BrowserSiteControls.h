#pragma once
// The site controls over the selected page (or the home page's address), the
// launchers of its tiles, the text-size steps of the page, and the
// add-to-home sheet it opens. Screens of other collaborators are reached
// through the inputs; a hook left empty leaves its tile disabled.
#include <functional>
#include <optional>

#include "home/addhome/TalvoAddHomeView.h"
#include "runtime/ScopedConnection.h"
#include "sitesettings/panels/TalvoSiteControlsView.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceContentBlocking.h"
#include "workspace/WorkspaceSearch.h"
#include "workspace/WorkspaceSiteSettings.h"
#include "workspace/WorkspaceTabs.h"
#include "workspace/WorkspaceUserScripts.h"

struct BrowserSiteControlsInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  WorkspaceSearch& search;
  WorkspaceContentBlocking& contentBlocking;
  WorkspaceSiteSettings& siteSettings;
  WorkspaceUserScripts& userScripts;
  std::function<bool()> isShowingInternalHomePage;
  // The user-agent panel for the site of the address, with its effective choice.
  std::function<void(const foundation::URL&, const UserAgentSelection&)> showSiteUserAgent;
  std::function<void(const UserScriptScope&)> showSiteUserScripts;
  std::function<void(const foundation::URL&)> showSiteAdBlock;
  std::function<void()> toggleBookmark;
  std::function<void()> showFindInPage;
  // Hooks of screens this window may not have; empty: the tile is disabled.
  std::function<bool(const foundation::URL&)> isTranslationEnabled = {};
  std::function<void(const foundation::URL&, nembra::WebPageModel&)> showTranslation = {};
};

class BrowserSiteControls {
public:
  // Adds the site controls and the add-to-home sheet to the host's registry.
  explicit BrowserSiteControls(BrowserSiteControlsInputs inputs);
  ~BrowserSiteControls();
  BrowserSiteControls(const BrowserSiteControls&) = delete;
  BrowserSiteControls& operator=(const BrowserSiteControls&) = delete;

  // The selected page's address, else the home page's when the window shows it.
  std::optional<foundation::URL> currentSiteURL() const;
  bool canShowSiteControls() const;
  // The toolbar's and menu's command: copies the page's text size and opens
  // the panel; nothing without a site address.
  void showSiteControls();
  void closeSiteControls();
  void stepSiteFontScale(int steps);

  // The add-to-home sheet for the page at the address.
  void showAddToHome(const nembra::WebPageModel& page, const foundation::URL& url);
  void closeAddToHome();
  const std::optional<TalvoAddHomeRequest>& addHomeRequest() const { return addHomeRequest_; }

private:
  void registerPanels();
  std::optional<TalvoSiteControlsValues> values() const;
  TalvoSiteControlsActions actions(const foundation::URL& url);
  TalvoAddHomeActions addHomeActions();
  void close(const std::function<void(BrowserPresentationState&)>& also = {});

  BrowserSiteControlsInputs inputs;
  std::optional<TalvoAddHomeRequest> addHomeRequest_;
  Glib::RefPtr<Gtk::FileChooserNative> shortcutChooser;
  runtime::ConnectionSet connections;
};
