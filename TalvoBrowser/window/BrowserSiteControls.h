#pragma once
// The site controls over the selected page (or the home page's address), the
// launchers of its tiles, the text-size steps of the page, and the
// add-to-home sheet it opens. Screens of other collaborators are reached
// through the inputs; a hook left empty leaves its tile disabled.
#include <functional>
#include <memory>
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

class BrowserAdBlockSheet;
class BrowserPageSettingsPanels;
class BrowserTranslationPanels;
class BrowserUserScripts;
class WebTranslationController;

struct BrowserSiteControlsInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  WorkspaceSearch& search;
  WorkspaceContentBlocking& contentBlocking;
  WorkspaceSiteSettings& siteSettings;
  WorkspaceUserScripts& userScripts;
  // Whether pages of an address's site are translated.
  const WebTranslationController& translation;
  // The site's own screens: user agent, user scripts, content blocking, translation.
  BrowserPageSettingsPanels& pageSettings;
  BrowserUserScripts& scriptManager;
  BrowserAdBlockSheet& adBlock;
  BrowserTranslationPanels& translationPanels;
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
  class ShownControlsOwner;

  void registerPanels();
  std::optional<TalvoSiteControlsValues> values() const;
  // The controls' answers for the address and the tab shown now.
  std::shared_ptr<TalvoSiteControlsOwner> actions(const foundation::URL& url);
  TalvoAddHomeActions addHomeActions();
  void close(const BrowserPresentationChange& also = {});

  BrowserSiteControlsInputs inputs;
  std::optional<TalvoAddHomeRequest> addHomeRequest_;
  Glib::RefPtr<Gtk::FileChooserNative> shortcutChooser;
  runtime::ConnectionSet connections;
};
