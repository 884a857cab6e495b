#pragma once
// The commands of a browser window that act on its selected tab: the page's
// history and loading, find, text size, closing the tab and the page tools.
// Each is an action of the window's "tab" group, beside its "win" group
// (BrowserWindowCommand): toolbar buttons, the menu bar and keys activate it
// by name, and its enabled state says whether the window can run it now.
#include <gio/gio.h>

#include <string>

#include "chrome/commands/DesktopPageTool.h"
#include "runtime/CommandTable.h"

enum class SelectedTabCommand {
  goBack,
  goForward,
  goHome,
  reload,
  findInPage,
  closeTab,
  textLarger,
  textSmaller,
  textReset,
  toggleBold, // a switch: on while pages' text is bold
  pageTool,   // takes the tool's raw name as its string parameter
};

inline constexpr auto selectedTabCommands = runtime::CommandGroup<SelectedTabCommand>{"tab"}.withRows({
    {SelectedTabCommand::goBack, "go-back"},
    {SelectedTabCommand::goForward, "go-forward"},
    {SelectedTabCommand::goHome, "go-home"},
    {SelectedTabCommand::reload, "reload"},
    {SelectedTabCommand::findInPage, "find-in-page"},
    {SelectedTabCommand::closeTab, "close-tab"},
    {SelectedTabCommand::textLarger, "text-larger"},
    {SelectedTabCommand::textSmaller, "text-smaller"},
    {SelectedTabCommand::textReset, "text-reset"},
    {SelectedTabCommand::toggleBold, "toggle-bold"},
    {SelectedTabCommand::pageTool, "page-tool"},
});

// Runs the page tool's action with the tool's raw name; returns whether it ran.
inline bool activatePageTool(GActionGroup* group, DesktopPageTool tool) {
  return selectedTabCommands.activate(group, SelectedTabCommand::pageTool,
                                      g_variant_new_string(std::string(toRaw(tool)).c_str()));
}
