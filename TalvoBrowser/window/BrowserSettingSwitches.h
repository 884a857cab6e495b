#pragma once
// The switches of settings every window shares: night mode, the desktop site
// and bold text. Each is an action with a boolean state ("win.toggle-night-mode",
// "win.toggle-desktop-mode", "tab.toggle-bold"): its one body changes the
// setting, and its state follows the setting whoever changed it, so the
// toolbar's and the more menu's toggles show the action's state.
#include "runtime/ScopedConnection.h"
#include "window/BrowserWindowCommands.h"
#include "workspace/WorkspaceSiteSettings.h"

class BrowserSettingSwitches {
public:
  BrowserSettingSwitches(BrowserWindowCommands& commands, WorkspaceSiteSettings& siteSettings);
  BrowserSettingSwitches(const BrowserSettingSwitches&) = delete;
  BrowserSettingSwitches& operator=(const BrowserSettingSwitches&) = delete;

private:
  // The switches' bodies.
  void toggleNightMode();
  void toggleDesktopMode();
  void toggleBold();

  BrowserWindowCommands& commands;
  WorkspaceSiteSettings& siteSettings;
  runtime::ConnectionSet connections;
};
