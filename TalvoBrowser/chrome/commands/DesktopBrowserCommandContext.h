#pragma once
// What a browser window offers the menu bar and the desktop toolbar at this
// moment. A window builds a new context whenever its state changes and
// publishes it (DesktopCommandFocus); consumers never keep an old one.
#include <functional>
#include <optional>
#include <vector>

#include "chrome/commands/BookCommand.h"
#include "chrome/commands/BrowserWindowCommand.h"
#include "chrome/commands/SelectedTabCommand.h"
#include "foundation/UUID.h"
#include "runtime/GLibOwnership.h"

namespace nembra {
class WebPageModel;
}

// Commands of a reader open in the window; they take Close and Find over.
struct DesktopReaderCommandContext {
  bool isEnabled = false;
  std::function<void()> close;
  std::optional<std::function<void()>> find;
  // A text book's "book" actions (BookCommand); null for a picture book.
  runtime::GObjectRef<GActionGroup> book{};
};

enum class DesktopReaderCommandLayer { text, archive };

struct DesktopReaderCommandPublication {
  foundation::UUID ownerID;
  DesktopReaderCommandContext context;
};

// The View menu's on-screen controller command: shows or hides the controller
// of the game covering the window, else the window's own.
struct DesktopControllerCommand {
  bool isShown = false;
  std::function<void()> toggle;
};

struct DesktopBrowserCommandContext {
  // The window's "win" actions (BrowserWindowCommand) and "tab" actions
  // (SelectedTabCommand); null while it has no selected page.
  runtime::GObjectRef<GActionGroup> commands;
  runtime::GObjectRef<GActionGroup> tabCommands;
  nembra::WebPageModel* page = nullptr;         // the selected page, owned by the window's workspace
  bool isEnabled = false;
  bool canCloseTab = false;
  bool isWebContentActive = false;
  bool canLeaveWithBack = false;
  bool isSavingPage = false;
  bool isBoldEnabled = false;
  std::optional<DesktopReaderCommandContext> readerContext;
  // Page tools whose screens the window cannot show: their items stay disabled.
  std::vector<DesktopPageTool> unavailablePageTools;
  // Absent while the window neither shows a web page nor is covered by a game.
  std::optional<DesktopControllerCommand> onScreenController;
  // The window offers its full screen ("win" toggle-fullscreen) whatever covers it (a game, a sheet)
  // and with no page.
  bool offersFullscreen = false;
};
