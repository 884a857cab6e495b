#pragma once
// The menu bar's commands: one table of titles, shortcuts and sections, and
// the rules that decide from the key window's context whether each is enabled.
// Everything here is plain: the GTK menu (DesktopMenuBar) only draws
// what evaluateDesktopMenu says and calls performDesktopMenuCommand.
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "chrome/commands/DesktopBrowserCommandContext.h"
#include "chrome/commands/DesktopPageState.h"

enum class DesktopMenuCommand {
  settings,
  newWindow,
  newTab,
  newPrivateTab,
  close,
  focusAddress,
  back,
  forward,
  home,
  refresh,
  stop,
  find,
  saveBookmark,
  savePage,
  saveEPUB,
  screenshot,
  share,
  readAloud,
  toggleBold,
  boldWeight,
  paragraphTranslation,
  ai,
  tasks,
  bookmarks,
  history,
  downloads,
  bookshelf,
  importBook,
  savedPages,
  acceleration,
  gameDownloads,
  toolbarConfiguration,
  fullscreen,
  onScreenController,
  bookContents,
  bookBookmarks,
  bookPageSettings,
  bookNightMode,
  bookAutoPaging,
  bookReadAloud,
};

// Where an item sits. Page commands and page tools are shown only while the
// key window has a page or a context respectively.
enum class DesktopMenuSection {
  application,
  newItems,
  close,
  address,
  pageCommands,
  find,
  toolbar,
  controller,
  pageTools,
  library,
  games,
  book
};

struct DesktopMenuCommandInfo {
  DesktopMenuCommand command;
  DesktopMenuSection section;
  std::string_view actionName;  // GAction name under "app."
  std::string_view accelerator; // GTK accelerator, Ctrl in place of Command; "" for none
  std::optional<DesktopPageTool> tool;
  bool dividerBefore = false;   // a separator before this item within its menu
};

// Every command, in menu order.
std::span<const DesktopMenuCommandInfo> desktopMenuCommands();
const DesktopMenuCommandInfo& desktopMenuCommandInfo(DesktopMenuCommand command);

// The title of a command: Close and Find change with the presence of a reader.
std::string_view desktopMenuTitleKey(DesktopMenuCommand command, const DesktopBrowserCommandContext* context);

// What the menus need besides the context.
struct DesktopMenuEnvironment {
  bool supportsMultipleWindows = true;
  std::function<void()> openWindowWithoutContext; // New Window while no browser window is key
};

// A context is present, takes commands and has actions.
bool isWindowReady(const DesktopBrowserCommandContext* context);
// The window is ready, shows web content and its page has an address.
bool isWebPageReady(const DesktopBrowserCommandContext* context, const std::optional<DesktopPageState>& page);

bool isDesktopMenuCommandEnabled(DesktopMenuCommand command, const DesktopBrowserCommandContext* context,
                                 const std::optional<DesktopPageState>& page, const DesktopMenuEnvironment& environment);

// Page commands need a context with a page; page tools any context; the Book
// menu a text book open in the window.
bool isDesktopMenuSectionPresent(DesktopMenuSection section, const DesktopBrowserCommandContext* context);

struct DesktopMenuItemState {
  DesktopMenuCommand command;
  std::string_view titleKey;
  bool isPresent = false;
  bool isEnabled = false;
  std::optional<bool> toggleState; // the bold, controller and book toggles show their published state

  bool operator==(const DesktopMenuItemState&) const = default;
};

std::vector<DesktopMenuItemState> evaluateDesktopMenu(const DesktopBrowserCommandContext* context,
                                                      const std::optional<DesktopPageState>& page,
                                                      const DesktopMenuEnvironment& environment);

// Carries a command out when its rule holds now; returns whether it ran.
// stopPage stops the page of the context (Stop does not go through the window).
bool performDesktopMenuCommand(DesktopMenuCommand command, const DesktopBrowserCommandContext* context,
                               const std::optional<DesktopPageState>& page, const DesktopMenuEnvironment& environment,
                               const std::function<void()>& stopPage);
