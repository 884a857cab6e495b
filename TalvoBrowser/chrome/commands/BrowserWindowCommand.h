#pragma once
// The commands of one browser window. Each is an action of the window's "win"
// group under one name here: toolbar buttons, the menu bar and keys activate
// it by that name, and the action's enabled state says whether the window can
// run it now.
#include <gio/gio.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "chrome/commands/DesktopPageTool.h"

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

struct BrowserWindowCommandInfo {
  BrowserWindowCommand command;
  std::string_view name; // the action's name within the group
};

inline constexpr std::string_view browserWindowCommandGroup = "win";

inline constexpr std::array<BrowserWindowCommandInfo, 30> browserWindowCommands{{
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
}};

constexpr std::string_view windowCommandName(BrowserWindowCommand command) {
  for (const auto& info : browserWindowCommands)
    if (info.command == command) return info.name;
  return {};
}

// "win." and the name, as buttons and menu items name the action.
std::string windowCommandAction(BrowserWindowCommand command);

// The command's action is in the group and enabled.
bool isWindowCommandEnabled(GActionGroup* group, BrowserWindowCommand command);
// Runs the command's action when it is enabled; parameter: the page tool's
// name for pageTool, else null. Returns whether it ran.
bool activateWindowCommand(GActionGroup* group, BrowserWindowCommand command, GVariant* parameter = nullptr);
bool activatePageTool(GActionGroup* group, DesktopPageTool tool);
