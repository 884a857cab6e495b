#pragma once
// The more menu and the panels it opens: page speed, app language, the URL
// scheme help, the feedback form and the legal documents; and the text size
// of pages, which the menu and the window's keys step.
#include <functional>
#include <optional>

#include "app/legal/TalvoLegalDocument.h"
#include "app/orientation/ScreenOrientationController.h"
#include "panels/MoreMenuCommand.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserScreenHost.h"
#include "window/BrowserTranslationPanels.h"
#include "workspace/WorkspaceContentBlocking.h"
#include "workspace/WorkspaceSiteSettings.h"
#include "workspace/WorkspaceTabs.h"
#include "workspace/WorkspaceUserScripts.h"

struct BrowserMoreMenuInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  WorkspaceContentBlocking& contentBlocking;
  WorkspaceSiteSettings& siteSettings;
  WorkspaceUserScripts& userScripts;
  const ScreenOrientationController& orientation;
  // The translate entry shows whether pages are translated.
  const BrowserTranslationPanels& translation;
};

struct TalvoMoreMenuValues;
struct TalvoMoreMenuCommands;

class BrowserMoreMenu {
public:
  // Adds the menu's panels to the host's registry.
  explicit BrowserMoreMenu(BrowserMoreMenuInputs inputs);

  TalvoMoreMenuValues moreMenuValues();
  // Text size of pages, in the more menu's steps, or back to normal.
  void stepTextSize(int steps);
  void setTextSize(int scale);
  void showLegalDocument(TalvoLegalDocument document);
  // The page speed every tab starts with ("win.show-all-tabs-acceleration").
  void showAllTabsAcceleration();

  // Runs an entry's command as the entry would; false while it is disabled.
  bool activate(MoreMenuEntryCommand command);
  // The tools that act on the web page are off while a book lies over it: nothing they did would show.
  void refreshPageTools();

private:
  void registerPanels();
  // The table of the menu's commands, one row each naming its body below.
  void installCommands();
  void showLanguage();
  void showSearchSettings();
  void showSchemeHelp();
  void showFeedback();
  void showPrivacy();
  void showTerms();
  void dismiss();
  void setFlashNativeEnabled(bool enabled);
  TalvoMoreMenuCommands moreMenuActions();

  BrowserMoreMenuInputs inputs;
  std::optional<TalvoLegalDocument> legalDocument;
  Glib::RefPtr<Gio::SimpleActionGroup> commands = Gio::SimpleActionGroup::create();
  runtime::ScopedConnection toggledConnection;
};
