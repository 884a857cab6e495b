#pragma once
// The panels of page settings: the user agent (all sites from the more menu,
// one site from the site controls), the web font with the import of a custom
// font file, and the bold weight. Choices go to the workspace, which stores
// them and pushes them into the pages.
#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "runtime/LifetimeToken.h"
#include "sitesettings/UserAgentSettings.h"
#include "sitesettings/WebCustomFontError.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceSiteSettings.h"

struct BrowserPageSettingsPanelsInputs {
  const BrowserScreenHost& host;
  WorkspaceSiteSettings& siteSettings;
};

class BrowserPageSettingsPanels {
public:
  // Adds the three panels to the host's registry.
  explicit BrowserPageSettingsPanels(BrowserPageSettingsPanelsInputs inputs);
  ~BrowserPageSettingsPanels();
  BrowserPageSettingsPanels(const BrowserPageSettingsPanels&) = delete;
  BrowserPageSettingsPanels& operator=(const BrowserPageSettingsPanels&) = delete;

  // User agent: the more menu's entry edits every site; the site controls'
  // entry one site, starting from its effective choice.
  void showUserAgent();
  void showSiteUserAgent(const foundation::URL& url, const UserAgentSelection& selection);
  // With a scope: that site's override; without: the global choice, which drops every override.
  void applyUserAgentSelection(UserAgentMode mode, const std::string& customValue);
  void closeUserAgent();
  const std::optional<UserAgentScope>& userAgentScope() const { return userAgentScope_; }

  // Web fonts: the more menu's entry and the toolbar's font action.
  void showWebFontSettings();
  // The panel's custom-font request: the file picker, one main-loop turn later.
  void chooseCustomFont();
  // What the picker hands over: imported off the main thread; success makes
  // it the family and closes the panel, a refusal shows the alert.
  void importCustomFont(const std::filesystem::path& file);
  Gtk::MessageDialog* importAlertForTesting() const { return importAlert_.get(); }

  // Bold weight: the toolbar's bold long press and the menu's page tool.
  void showWebBoldWeight();

private:
  void registerPanels();
  void showImportFailure(WebCustomFontError error);

  BrowserPageSettingsPanelsInputs inputs;
  std::optional<UserAgentScope> userAgentScope_;
  Glib::RefPtr<Gtk::FileChooserNative> fontChooser;
  std::unique_ptr<Gtk::MessageDialog> importAlert_;
  runtime::LifetimeToken lifetime;
};
