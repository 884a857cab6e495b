#pragma once
// The more menu and the panels it opens: page speed, app language, the URL
// scheme help, the feedback form and the legal documents; and the text size
// of pages, which the menu and the window's keys step.
#include <functional>
#include <optional>
#include <vector>

#include "app/legal/TalvoLegalDocument.h"
#include "app/orientation/ScreenOrientationController.h"
#include "panels/MoreMenuCommand.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserWindowCommands.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceContentBlocking.h"
#include "workspace/WorkspaceSiteSettings.h"
#include "workspace/WorkspaceTabs.h"
#include "workspace/WorkspaceUserScripts.h"

struct BrowserMoreMenuInputs {
  WorkspaceTabs& tabs;
  WorkspaceContentBlocking& contentBlocking;
  WorkspaceSiteSettings& siteSettings;
  WorkspaceUserScripts& userScripts;
  const ScreenOrientationController& orientation;
  BrowserPanelHost& panels;
  // The window's "win" and "tab" commands, which the entries of their verbs run.
  const BrowserWindowCommands& windowCommands;
  std::function<void(const std::function<void(BrowserPresentationState&)>&)> updatePresentation;
  std::function<const BrowserPresentationState&()> presentation;
  std::function<bool()> isWebContentActive;
  // The toolbar follows a changed setting.
  std::function<void()> refreshChrome;
  // The panels follow the presentation.
  std::function<void()> refreshPanels;
  // The user-script manager for all sites.
  std::function<void()> showUserScripts;
  // The content-blocking entry.
  std::function<void()> showAdBlock;
  // The translate entry: the translation panel for all sites, and its state.
  std::function<void()> showTranslation;
  std::function<bool()> isTranslationEnabled;
  // The clear-data sheet for all sites.
  std::function<void()> showClearData;
  std::function<void()> openDefaultBrowserSettings;
  // The user-agent panel for all sites.
  std::function<void()> showUserAgent;
  // The web font panel.
  std::function<void()> showWebFontSettings;
};

struct TalvoMoreMenuValues;
struct TalvoMoreMenuActions;

class BrowserMoreMenu {
public:
  // Adds the menu's panels to the host's registry.
  explicit BrowserMoreMenu(BrowserMoreMenuInputs inputs);

  TalvoMoreMenuValues moreMenuValues();
  // Text size of pages, in the more menu's steps, or back to normal.
  void stepTextSize(int steps);
  void setTextSize(int scale);
  void showLegalDocument(TalvoLegalDocument document);

  // Runs an entry's command as the entry would; false while it is disabled.
  bool activate(MoreMenuEntryCommand command);
  // The tools that act on the web page are off while a book lies over it: nothing they did would show.
  void refreshPageTools();

private:
  void registerPanels();
  // The table of the menu's commands, one row each.
  void installCommands();
  TalvoMoreMenuActions moreMenuActions();

  BrowserMoreMenuInputs inputs;
  std::optional<TalvoLegalDocument> legalDocument;
  Glib::RefPtr<Gio::SimpleActionGroup> commands = Gio::SimpleActionGroup::create();
  // Those of pageTools the window has, off while a book covers the page.
  std::vector<Glib::RefPtr<Gio::SimpleAction>> offeredPageTools;
};
