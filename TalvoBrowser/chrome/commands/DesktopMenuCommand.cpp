/*
 * Holds the desktop menu's command table and decides, for the window context at hand, each item's
 * title, presence, enabled state and switch state. Evaluation walks the table and asks the same
 * enabling function that performing a command asks again before it acts. Commands are then routed
 * to a reader's closures, the book's actions, a page tool, or the window's or tab's actions. The
 * context may be null when no window is in focus, so the presence and enabling checks come before
 * any use of it.
 */
#include "chrome/commands/DesktopMenuCommand.h"

#include <algorithm>

#include <array>

#include "language/LocalizationKey.h"

namespace {

using C = DesktopMenuCommand;
using S = DesktopMenuSection;
using T = DesktopPageTool;

// Row order is the order in which evaluated items are returned, and the first row is the fallback
// for a failed lookup. The array size is written out: with more rows than it states the code does
// not compile, and with fewer the rest would be blank rows that still get evaluated. A row with a
// page tool takes the tool path both when enabled and when performed. An empty key string means no
// shortcut is given.
constexpr std::array<DesktopMenuCommandInfo, 40> table{{
    {C::settings, S::application, "desktop-settings", "<Primary>comma", std::nullopt},
    {C::newWindow, S::newItems, "desktop-new-window", "<Primary>n", std::nullopt},
    {C::newTab, S::newItems, "desktop-new-tab", "<Primary>t", std::nullopt},
    {C::newPrivateTab, S::newItems, "desktop-new-private-tab", "<Primary><Shift>n", std::nullopt},
    {C::close, S::close, "desktop-close", "<Primary>w", std::nullopt},
    {C::focusAddress, S::address, "desktop-focus-address", "<Primary>l", std::nullopt},
    {C::back, S::pageCommands, "desktop-back", "<Primary>bracketleft", std::nullopt},
    {C::forward, S::pageCommands, "desktop-forward", "<Primary>bracketright", std::nullopt},
    {C::home, S::pageCommands, "desktop-home", "<Alt>Home", std::nullopt},
    {C::refresh, S::pageCommands, "desktop-reload", "<Primary>r", std::nullopt},
    {C::stop, S::pageCommands, "desktop-stop", "<Primary>period", std::nullopt},
    {C::find, S::find, "desktop-find", "<Primary>f", std::nullopt},
    {C::toolbarConfiguration, S::toolbar, "desktop-toolbar-configuration", "", std::nullopt},
    {C::fullscreen, S::toolbar, "desktop-fullscreen", "F11", std::nullopt},
    {C::onScreenController, S::controller, "desktop-on-screen-controller", "", std::nullopt},
    {C::saveBookmark, S::pageTools, "desktop-tool-bookmark", "<Primary>d", T::bookmark},
    {C::savePage, S::pageTools, "desktop-tool-save-page", "<Primary>s", T::saveForLater},
    {C::saveEPUB, S::pageTools, "desktop-tool-epub", "", T::exportEPUB},
    {C::screenshot, S::pageTools, "desktop-tool-screenshot", "", T::screenshot},
    {C::share, S::pageTools, "desktop-tool-share", "", T::share},
    {C::readAloud, S::pageTools, "desktop-tool-read-aloud", "", T::readAloud, true},
    {C::toggleBold, S::pageTools, "desktop-tool-bold", "", T::toggleBold},
    {C::boldWeight, S::pageTools, "desktop-tool-bold-weight", "", T::boldWeight},
    {C::paragraphTranslation, S::pageTools, "desktop-tool-paragraph-translation", "", T::paragraphTranslation},
    {C::ai, S::pageTools, "desktop-tool-ai", "", T::ai, true},
    {C::tasks, S::pageTools, "desktop-tool-tasks", "", T::tasks},
    {C::bookmarks, S::library, "desktop-bookmarks", "<Primary><Alt>b", std::nullopt},
    {C::history, S::library, "desktop-history", "<Primary>h", std::nullopt},
    {C::downloads, S::library, "desktop-downloads", "<Primary>j", std::nullopt},
    {C::bookshelf, S::library, "desktop-bookshelf", "", std::nullopt},
    {C::importBook, S::library, "desktop-import-book", "<Primary><Shift>o", std::nullopt},
    {C::savedPages, S::library, "desktop-saved-pages", "", std::nullopt},
    {C::acceleration, S::games, "desktop-acceleration", "", std::nullopt},
    {C::gameDownloads, S::games, "desktop-game-downloads", "", std::nullopt},
    // A book's keys: Control and Shift with the item's initial, where the browser has none of its own.
    {C::bookContents, S::book, "desktop-book-contents", "<Primary><Shift>c", std::nullopt},
    {C::bookBookmarks, S::book, "desktop-book-bookmarks", "<Primary><Shift>b", std::nullopt},
    {C::bookPageSettings, S::book, "desktop-book-page-settings", "<Primary><Shift>l", std::nullopt},
    {C::bookNightMode, S::book, "desktop-book-night-mode", "<Primary><Shift>d", std::nullopt, true},
    {C::bookAutoPaging, S::book, "desktop-book-auto-paging", "<Primary><Shift>a", std::nullopt},
    {C::bookReadAloud, S::book, "desktop-book-read-aloud", "<Primary><Shift>u", std::nullopt, true},
}};

bool hasReader(const DesktopBrowserCommandContext* context) { return context && context->readerContext.has_value(); }

// A reader alone is not enough: a picture book has no action group, so it takes over Close and
// Find without bringing the Book items.
bool hasBook(const DesktopBrowserCommandContext* context) { return hasReader(context) && context->readerContext->book; }

// The book's command a Book menu item runs; night mode runs the window's switch.
std::optional<BookCommand> bookCommand(C command) {
  using B = BookCommand;
  // Night mode is left out on purpose of the result: getting none here sends callers on to the
  // window command, where it is mapped.
  switch (command) {
  case C::bookContents: return B::showContents;
  case C::bookBookmarks: return B::showBookmarks;
  case C::bookPageSettings: return B::showPageSettings;
  case C::bookAutoPaging: return B::toggleAutoPaging;
  case C::bookReadAloud: return B::readAloud;
  default: return std::nullopt;
  }
}

// The window command a command runs; none for commands that run none.
std::optional<BrowserWindowCommand> windowCommand(C command) {
  using W = BrowserWindowCommand;
  // Both download items open the same screen. New window is absent because it must also work with
  // no context, which its own cases handle.
  switch (command) {
  case C::settings: return W::showSettings;
  case C::newTab: return W::newTab;
  case C::newPrivateTab: return W::newPrivateTab;
  case C::fullscreen: return W::toggleFullscreen;
  case C::focusAddress: return W::focusAddress;
  case C::bookmarks: return W::showBookmarks;
  case C::history: return W::showHistory;
  case C::downloads:
  case C::gameDownloads: return W::showDownloads;
  case C::bookshelf: return W::showBookshelf;
  case C::importBook: return W::importBook;
  case C::savedPages: return W::showSavedPages;
  case C::acceleration: return W::showTabAcceleration;
  case C::toolbarConfiguration: return W::showToolbarConfiguration;
  case C::bookNightMode: return W::toggleNightMode;
  default: return std::nullopt;
  }
}

// The tab command a command runs; none for commands that run none.
std::optional<SelectedTabCommand> tabCommand(C command) {
  using T = SelectedTabCommand;
  // Close and Find also run tab commands, but a reader can take them over, so they are handled
  // separately and not listed here. The local T hides the page tool alias of the same name.
  switch (command) {
  case C::back: return T::goBack;
  case C::forward: return T::goForward;
  case C::home: return T::goHome;
  case C::refresh: return T::reload;
  default: return std::nullopt;
  }
}

// Calling an empty std::function throws, so a closure that was not supplied is skipped.
void call(const std::function<void()>& action) {
  if (action) action();
}

} // namespace

// The view points at a constant table that lives as long as the program, so callers may keep it.
std::span<const DesktopMenuCommandInfo> desktopMenuCommands() { return table; }

// A linear search; a command without a row gets the settings row instead of an error, so a new
// command needs its own row to have the right section and tool. The reference stays valid for the
// whole run.
const DesktopMenuCommandInfo& desktopMenuCommandInfo(DesktopMenuCommand command) {
  for (const auto& info : table) {
    if (info.command == command) return info;
  }
  return table.front();
}

// Only Close and Find read the context: with a reader open, Close names closing the reader rather
// than the tab, and Find names the reader's search. A null context gives the browser titles.
std::string_view desktopMenuTitleKey(DesktopMenuCommand command, const DesktopBrowserCommandContext* context) {
  switch (command) {
  case C::settings: return l10nKey("desktop.settings.menu");
  case C::newWindow: return l10nKey("desktop.newWindow");
  case C::newTab: return l10nKey("toolbar.action.newTab");
  case C::newPrivateTab: return l10nKey("tabs.newPrivate");
  case C::home: return l10nKey("toolbar.action.home");
  case C::fullscreen: return l10nKey("toolbar.action.fullscreen");
  case C::close: return hasReader(context) ? l10nKey("common.close") : l10nKey("toolbar.action.closeTab");
  case C::focusAddress: return l10nKey("toolbar.action.inputURL");
  case C::back: return l10nKey("toolbar.action.back");
  case C::forward: return l10nKey("toolbar.action.forward");
  case C::refresh: return l10nKey("toolbar.action.refresh");
  case C::stop: return l10nKey("desktop.toolbar.stop");
  case C::find: return hasReader(context) ? l10nKey("reader.searchSelection") : l10nKey("toolbar.action.findPage");
  case C::saveBookmark: return l10nKey("toolbar.action.saveBookmark");
  case C::savePage: return l10nKey("toolbar.action.savePage");
  case C::saveEPUB: return l10nKey("toolbar.action.saveEPUB");
  case C::screenshot: return l10nKey("menu.screenshot");
  case C::share: return l10nKey("toolbar.action.share");
  case C::readAloud: return l10nKey("toolbar.action.tts");
  case C::toggleBold: return l10nKey("siteSettings.bold");
  case C::boldWeight: return l10nKey("siteSettings.fontWeight");
  case C::paragraphTranslation: return l10nKey("toolbar.action.translateByParagraph");
  case C::ai: return l10nKey("site.ai");
  case C::tasks: return l10nKey("task.title");
  case C::bookmarks: return l10nKey("collection.bookmarks");
  case C::history: return l10nKey("collection.history");
  case C::downloads:
  case C::gameDownloads: return l10nKey("collection.downloads");
  case C::bookshelf: return l10nKey("reader.bookshelf");
  case C::importBook: return l10nKey("reader.localImport");
  case C::savedPages: return l10nKey("savedPages.title");
  case C::acceleration: return l10nKey("menu.acceleration");
  case C::toolbarConfiguration: return l10nKey("toolbar.configuration");
  case C::onScreenController: return l10nKey("desktop.menu.onScreenController");
  case C::bookContents: return l10nKey("reader.catalog");
  case C::bookBookmarks: return l10nKey("reader.bookmarks");
  case C::bookPageSettings: return l10nKey("reader.pageSettings");
  case C::bookNightMode: return l10nKey("menu.night");
  case C::bookAutoPaging: return l10nKey("reader.startAutoPage");
  case C::bookReadAloud: return l10nKey("reader.readAloud");
  }
  // Reached only by a value outside the cases. Leaving out a default lets compilers warn when a
  // new command has no title.
  return {};
}

// The base condition for browser commands. A true result also proves that the context and its
// window action group are not null, which later checks rely on.
bool isWindowReady(const DesktopBrowserCommandContext* context) {
  return context && context->isEnabled && context->commands;
}

// Asks for both the context's page and a page state with a current URL, so a page that has no
// address yet does not count.
bool isWebPageReady(const DesktopBrowserCommandContext* context, const std::optional<DesktopPageState>& page) {
  return isWindowReady(context) && context->isWebContentActive && context->page && page && page->hasCurrentURL;
}

// Presence is separate from enabling: page tools are present for any window, even one with no
// page, where they are disabled. Page commands need a page and the Book section a text book; the
// other sections are present even without a window.
bool isDesktopMenuSectionPresent(DesktopMenuSection section, const DesktopBrowserCommandContext* context) {
  switch (section) {
  case S::pageCommands: return context && context->page;
  case S::pageTools: return context != nullptr;
  case S::book: return hasBook(context);
  default: return true;
  }
}

// Checks run from special to general: section presence, commands with their own conditions, book
// items, page tools, and last the state of the window or tab action. A case that returns skips
// everything after it.
bool isDesktopMenuCommandEnabled(DesktopMenuCommand command, const DesktopBrowserCommandContext* context,
                                 const std::optional<DesktopPageState>& page,
                                 const DesktopMenuEnvironment& environment) {
  const auto& info = desktopMenuCommandInfo(command);
  // Besides hiding absent sections, this guards the code below: past it, a book item has a reader
  // with a book, and a page tool has a context, so both can be dereferenced.
  if (!isDesktopMenuSectionPresent(info.section, context)) return false;
  const bool ready = isWindowReady(context);

  switch (command) {
  // With no window at all, the platform's support for several windows decides, since there is no
  // context to ask.
  case C::newWindow: return context ? ready : environment.supportsMultipleWindows;
  // A reader answers for itself here and in Find, so its items can be enabled while the browser's
  // own commands are off.
  case C::close:
    if (hasReader(context)) return context->readerContext->isEnabled;
    return ready && context->canCloseTab;
  case C::find:
    if (hasReader(context)) return context->readerContext->isEnabled && context->readerContext->find.has_value();
    return isWebPageReady(context, page);
  // Back may leave the current screen even when no web content is active or the page has no
  // history; otherwise the page must be able to go back.
  case C::back: return ready && (context->canLeaveWithBack || (context->isWebContentActive && page && page->canGoBack));
  case C::forward: return ready && context->isWebContentActive && page && page->canGoForward;
  case C::refresh: return ready && context->isWebContentActive && page && page->canReload;
  case C::stop: return ready && context->isWebContentActive && page && page->isLoading;
  case C::acceleration: return ready && context->isWebContentActive;
  // Also while a game covers the window and the browser's commands are off.
  case C::onScreenController: return context && context->onScreenController && context->onScreenController->toggle;
  // When the window offers full screen, its action state decides alone, without the window being
  // ready, so it works under a game or a sheet. Otherwise the command falls through to the general
  // checks, which do require readiness.
  case C::fullscreen:
    if (context && context->offersFullscreen)
      return browserWindowCommands.isEnabled(context->commands.get(), BrowserWindowCommand::toggleFullscreen);
    break;
  default: break;
  }
  // The book's items while it takes commands, each as its action is.
  if (info.section == S::book) {
    // The reader's own flag rules the whole section before single actions are asked.
    if (!context->readerContext->isEnabled) return false;
    if (const auto book = bookCommand(command))
      return bookCommands.isEnabled(context->readerContext->book.get(), *book);
    // Night mode arrives here: it has no book command, so the window's switch decides. With the
    // reader enabled and that action enabled, the item is enabled even if the window is not ready.
    const auto window = windowCommand(command);
    return window && browserWindowCommands.isEnabled(context->commands.get(), *window);
  }
  // A tool needs a ready web page and must not be listed as unavailable. Saving the page is also
  // refused while a save is running, so a second one cannot be started from the menu.
  if (info.tool) {
    if (!isWebPageReady(context, page)) return false;
    if (std::ranges::find(context->unavailablePageTools, *info.tool) != context->unavailablePageTools.end())
      return false;
    return !(command == C::savePage && context->isSavingPage);
  }
  // A window disables the command of a screen it cannot show, or what it cannot do to its tab.
  if (auto window = windowCommand(command);
      window && ready && !browserWindowCommands.isEnabled(context->commands.get(), *window))
    return false;
  // Of the tab commands, home is the one that gets this far; back, forward and refresh were
  // already answered from the page state.
  if (auto tab = tabCommand(command); tab && ready && !selectedTabCommands.isEnabled(context->tabCommands.get(), *tab))
    return false;
  // The two checks above are skipped when the window is not ready, and this then returns false.
  return ready;
}

std::vector<DesktopMenuItemState> evaluateDesktopMenu(const DesktopBrowserCommandContext* context,
                                                      const std::optional<DesktopPageState>& page,
                                                      const DesktopMenuEnvironment& environment) {
  // One entry per table row, in table order. Absent items are included and marked as such, so the
  // list keeps the same length and positions whatever the window shows.
  std::vector<DesktopMenuItemState> items;
  items.reserve(table.size());
  for (const auto& info : table) {
    DesktopMenuItemState item{info.command, desktopMenuTitleKey(info.command, context),
                              isDesktopMenuSectionPresent(info.section, context),
                              isDesktopMenuCommandEnabled(info.command, context, page, environment), std::nullopt};
    // A toggle state without a value marks an ordinary item, while false marks a switch that is
    // off. Four commands get a value, and each falls back to false when its context, controller or
    // book is missing.
    if (info.command == C::toggleBold) item.toggleState = context && context->isBoldEnabled;
    if (info.command == C::onScreenController)
      item.toggleState = context && context->onScreenController && context->onScreenController->isShown;
    // The book check comes first, so neither the context nor the book is dereferenced when it is
    // absent.
    if (info.command == C::bookNightMode)
      item.toggleState = hasBook(context) && browserWindowCommands.isToggled(context->commands.get(),
                                                                             BrowserWindowCommand::toggleNightMode);
    if (info.command == C::bookAutoPaging)
      item.toggleState =
          hasBook(context) && bookCommands.isToggled(context->readerContext->book.get(), BookCommand::toggleAutoPaging);
    items.push_back(item);
  }
  return items;
}

// Returns false if the command is not enabled now. True means it was handed on, not that it took
// effect: the results of the activations are not looked at.
bool performDesktopMenuCommand(DesktopMenuCommand command, const DesktopBrowserCommandContext* context,
                               const std::optional<DesktopPageState>& page, const DesktopMenuEnvironment& environment,
                               const std::function<void()>& stopPage) {
  // Checked again because a key or an old menu item may arrive after the window's state has
  // changed. Passing it also makes the dereferences below valid, such as the reader's optional
  // find closure and the controller.
  if (!isDesktopMenuCommandEnabled(command, context, page, environment)) return false;
  const auto& info = desktopMenuCommandInfo(command);

  switch (command) {
  // The one command that gets here with a null context, so it needs a way to open a window that
  // does not go through a window's actions.
  case C::newWindow:
    if (context)
      browserWindowCommands.activate(context->commands.get(), BrowserWindowCommand::newWindow);
    else
      call(environment.openWindowWithoutContext);
    return true;
  // With a reader open, Close ends the reader and leaves the tab alone; the tab is closed only
  // when no reader is there.
  case C::close:
    if (hasReader(context))
      call(context->readerContext->close);
    else
      selectedTabCommands.activate(context->tabCommands.get(), SelectedTabCommand::closeTab);
    return true;
  case C::find:
    if (hasReader(context))
      call(*context->readerContext->find);
    else
      selectedTabCommands.activate(context->tabCommands.get(), SelectedTabCommand::findInPage);
    return true;
  // The caller supplies how to stop the page; the page pointer in the context is not used for it.
  case C::stop: call(stopPage); return true;
  case C::onScreenController: call(context->onScreenController->toggle); return true;
  default: break;
  }
  // Five of the six book items end here. Night mode passes on to the window command below.
  if (const auto book = bookCommand(command)) {
    bookCommands.activate(context->readerContext->book.get(), *book);
    return true;
  }
  // The table's tool is passed on as it stands, so a new tool item needs a row there but no case
  // here.
  if (info.tool) {
    activatePageTool(context->tabCommands.get(), *info.tool);
    return true;
  }
  // No command appears in both mappings, so at most one of these two lines activates something.
  if (auto window = windowCommand(command)) browserWindowCommands.activate(context->commands.get(), *window);
  if (auto tab = tabCommand(command)) selectedTabCommands.activate(context->tabCommands.get(), *tab);
  return true;
}
