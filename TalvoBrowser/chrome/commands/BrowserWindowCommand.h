#pragma once
// The commands of one browser window: its address field, new tabs and
// windows, switching tabs, full screen and the screens it shows. Each is an
// action of the window's "win" group under one name here (what acts on the
// selected tab is in the "tab" group, SelectedTabCommand): toolbar buttons, the
// menu bar and keys activate it by that name, and the action's enabled state
// says whether the window can run it now. A switch (night mode, the desktop
// site) is an action with a boolean state: on or off as the setting is.
#include "runtime/CommandTable.h"

enum class BrowserWindowCommand {
  focusAddress,
  submitAddress,
  cancelAddress,
  newTab,
  newPrivateTab,
  newWindow,
  showTabs,
  showSiteControls,
  showSettings,
  showTabAcceleration, // the page speed of the selected tab alone
  showDownloads,
  showBookmarks,
  showHistory,
  showSavedPages,
  showBookshelf,
  importBook,
  showToolbarConfiguration,
  toggleFullscreen, // enters full screen, or leaves it
  nextTab,
  previousTab,
  // The tab at that place in the window; the ninth key always picks the last tab.
  showTab1,
  showTab2,
  showTab3,
  showTab4,
  showTab5,
  showTab6,
  showTab7,
  showTab8,
  showLastTab,
  toggleNightMode,   // a switch: on while pages and the window are darkened
  toggleDesktopMode, // a switch: on while pages are asked for as on a desktop
};

inline constexpr auto browserWindowCommands = runtime::CommandGroup<BrowserWindowCommand>{"win"}.withRows({
    {BrowserWindowCommand::focusAddress, "focus-address"},
    {BrowserWindowCommand::submitAddress, "submit-address"},
    {BrowserWindowCommand::cancelAddress, "cancel-address"},
    {BrowserWindowCommand::newTab, "new-tab"},
    {BrowserWindowCommand::newPrivateTab, "new-private-tab"},
    {BrowserWindowCommand::newWindow, "new-window"},
    {BrowserWindowCommand::showTabs, "show-tabs"},
    {BrowserWindowCommand::showSiteControls, "show-site-controls"},
    {BrowserWindowCommand::showSettings, "show-settings"},
    {BrowserWindowCommand::showTabAcceleration, "show-tab-acceleration"},
    {BrowserWindowCommand::showDownloads, "show-downloads"},
    {BrowserWindowCommand::showBookmarks, "show-bookmarks"},
    {BrowserWindowCommand::showHistory, "show-history"},
    {BrowserWindowCommand::showSavedPages, "show-saved-pages"},
    {BrowserWindowCommand::showBookshelf, "show-bookshelf"},
    {BrowserWindowCommand::importBook, "import-book"},
    {BrowserWindowCommand::showToolbarConfiguration, "show-toolbar-configuration"},
    {BrowserWindowCommand::toggleFullscreen, "toggle-fullscreen"},
    {BrowserWindowCommand::nextTab, "next-tab"},
    {BrowserWindowCommand::previousTab, "previous-tab"},
    {BrowserWindowCommand::showTab1, "show-tab-1"},
    {BrowserWindowCommand::showTab2, "show-tab-2"},
    {BrowserWindowCommand::showTab3, "show-tab-3"},
    {BrowserWindowCommand::showTab4, "show-tab-4"},
    {BrowserWindowCommand::showTab5, "show-tab-5"},
    {BrowserWindowCommand::showTab6, "show-tab-6"},
    {BrowserWindowCommand::showTab7, "show-tab-7"},
    {BrowserWindowCommand::showTab8, "show-tab-8"},
    {BrowserWindowCommand::showLastTab, "show-last-tab"},
    {BrowserWindowCommand::toggleNightMode, "toggle-night-mode"},
    {BrowserWindowCommand::toggleDesktopMode, "toggle-desktop-mode"},
});
