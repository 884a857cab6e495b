/*
 * Derives the command context from the window's flags. The home page test feeds the web content
 * test, and makeDesktopCommandContext combines both with the action groups, the page and the
 * reader's commands.
 */
#include "chrome/commands/DesktopWindowCommandState.h"

bool isShowingInternalHomePage(const DesktopSelectedTabState& tab, bool isShowingHomeBookshelf) {
  if (isShowingHomeBookshelf) return true;
  if (!tab.hasSelectedTab || tab.hasAIChat || tab.tabHasURL) return false;
  // A page that already has an address rules out the home page even when the tab has stored none.
  return !tab.hasSelectedPage || !tab.pageHasCurrentURL;
}

bool canLeaveWithBack(bool isShowingHomeBookshelf, bool isShowingBook) {
  return isShowingHomeBookshelf || isShowingBook;
}

bool isWebContentActive(const DesktopSelectedTabState& tab, bool isShowingHomeBookshelf) {
  // A tab with a stored address counts as web content even before it has a page model.
  return tab.hasSelectedTab && !tab.hasAIChat && !isShowingInternalHomePage(tab, isShowingHomeBookshelf);
}

DesktopBrowserCommandContext makeDesktopCommandContext(const DesktopWindowCommandInputs& inputs,
                                                       DesktopCommandGroups groups, nembra::WebPageModel* page,
                                                       std::optional<DesktopReaderCommandContext> readerContext) {
  // The flag and the pointer must agree; otherwise groups and page stay empty, though canCloseTab
  // can still be true.
  const bool hasPage = inputs.tab.hasSelectedPage && page != nullptr;
  DesktopBrowserCommandContext context;
  if (hasPage) {
    context.commands = std::move(groups.window);
    context.tabCommands = std::move(groups.tab);
  }
  context.page = hasPage ? page : nullptr;
  context.isEnabled = !inputs.isShowingDesktopHomeModal && inputs.isBrowserContentFrontmost;
  context.canCloseTab = inputs.tab.hasSelectedTab;
  context.isWebContentActive = isWebContentActive(inputs.tab, inputs.isShowingHomeBookshelf);
  context.canLeaveWithBack = canLeaveWithBack(inputs.isShowingHomeBookshelf, inputs.isShowingBook);
  context.isSavingPage = inputs.isSavingPageArchive;
  context.isBoldEnabled = inputs.isGlobalBoldEnabled;
  context.readerContext = std::move(readerContext);
  return context;
}
