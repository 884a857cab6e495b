#pragma once
// The commands of one browser window. Each is an action of the window's "win"
// group under one name here: toolbar buttons, the menu bar and keys activate
// it by that name, and the action's enabled state says whether the window can
// run it now.
#include <gio/gio.h>

#include <string>

#include "chrome/commands/DesktopPageTool.h"
#include "runtime/CommandTable.h"

enum class BrowserWindowCommand {
  focusAddress,
  submitAddress,
  cancelAddress,
  newTab,
  newPrivateTab,
  closeTab,
  newWindow,
  goBack,
  goForward,
  goHome,
  reload,
  findInPage,
  showTabs,
  showSiteControls,
  showSettings,
  showAcceleration,
  showDownloads,
  showBookmarks,
  showHistory,
  showSavedPages,
  showBookshelf,
  importBook,
  showToolbarConfiguration,
  toggleFullscreen, // enters full screen, or leaves it
  pageTool,         // takes the tool's raw name as its string parameter
  nextTab,
  previousTab,
  textLarger,
  textSmaller,
  textReset,
};

inline constexpr auto browserWindowCommands = runtime::commandTable<BrowserWindowCommand>(
    "win", {
               {BrowserWindowCommand::focusAddress, "focus-address"},
               {BrowserWindowCommand::submitAddress, "submit-address"},
               {BrowserWindowCommand::cancelAddress, "cancel-address"},
               {BrowserWindowCommand::newTab, "new-tab"},
               {BrowserWindowCommand::newPrivateTab, "new-private-tab"},
               {BrowserWindowCommand::closeTab, "close-tab"},
               {BrowserWindowCommand::newWindow, "new-window"},
               {BrowserWindowCommand::goBack, "go-back"},
               {BrowserWindowCommand::goForward, "go-forward"},
               {BrowserWindowCommand::goHome, "go-home"},
               {BrowserWindowCommand::reload, "reload"},
               {BrowserWindowCommand::findInPage, "find-in-page"},
               {BrowserWindowCommand::showTabs, "show-tabs"},
               {BrowserWindowCommand::showSiteControls, "show-site-controls"},
               {BrowserWindowCommand::showSettings, "show-settings"},
               {BrowserWindowCommand::showAcceleration, "show-acceleration"},
               {BrowserWindowCommand::showDownloads, "show-downloads"},
               {BrowserWindowCommand::showBookmarks, "show-bookmarks"},
               {BrowserWindowCommand::showHistory, "show-history"},
               {BrowserWindowCommand::showSavedPages, "show-saved-pages"},
               {BrowserWindowCommand::showBookshelf, "show-bookshelf"},
               {BrowserWindowCommand::importBook, "import-book"},
               {BrowserWindowCommand::showToolbarConfiguration, "show-toolbar-configuration"},
               {BrowserWindowCommand::toggleFullscreen, "toggle-fullscreen"},
               {BrowserWindowCommand::pageTool, "page-tool"},
               {BrowserWindowCommand::nextTab, "next-tab"},
               {BrowserWindowCommand::previousTab, "previous-tab"},
               {BrowserWindowCommand::textLarger, "text-larger"},
               {BrowserWindowCommand::textSmaller, "text-smaller"},
               {BrowserWindowCommand::textReset, "text-reset"},
           });

// Runs the page tool's action with the tool's raw name; returns whether it ran.
inline bool activatePageTool(GActionGroup* group, DesktopPageTool tool) {
  return browserWindowCommands.activate(group, BrowserWindowCommand::pageTool,
                                        g_variant_new_string(std::string(toRaw(tool)).c_str()));
}
