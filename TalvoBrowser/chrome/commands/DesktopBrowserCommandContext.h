#pragma once
// What a browser window offers the menu bar and the desktop toolbar at this
// moment. A window builds a new context whenever its state changes and
// publishes it (DesktopCommandFocus); consumers never keep an old one.
#include <functional>
#include <optional>
#include <vector>

#include "chrome/commands/DesktopPageTool.h"
#include "foundation/UUID.h"

namespace nembra {
class WebPageModel;
}

// The window's command closures, all run on the main thread.
struct DesktopBrowserActions {
  std::function<void()> focusAddress;
  std::function<void()> submitAddress;
  std::function<void()> cancelAddress;
  std::function<void()> newTab;
  std::function<void()> newPrivateTab;
  std::function<void()> closeTab;
  std::function<void()> newWindow;
  std::function<void()> goBack;
  std::function<void()> goForward;
  std::function<void()> goHome;
  std::function<void()> reload;
  std::function<void()> findInPage;
  std::function<void()> showTabs;
  std::function<void()> showSiteControls;
  std::function<void()> showSettings;
  std::function<void()> showAcceleration;
  std::function<void()> showDownloads;
  std::function<void()> showBookmarks;
  std::function<void()> showHistory;
  std::function<void()> showSavedPages;
  std::function<void()> showBookshelf;
  std::function<void()> importBook;
  std::function<void()> showToolbarConfiguration;
  std::function<void()> toggleFullscreen; // enters full screen, or leaves it
  std::function<void(DesktopPageTool)> performPageTool;
};

// Commands of a reader open in the window; they take Close and Find over.
struct DesktopReaderCommandContext {
  bool isEnabled = false;
  std::function<void()> close;
  std::optional<std::function<void()>> find;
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
  std::optional<DesktopBrowserActions> actions; // absent while the window has no selected page
  nembra::WebPageModel* page = nullptr;         // the selected page, owned by the window's workspace
  bool isEnabled = false;
  bool canCloseTab = false;
  bool isWebContentActive = false;
  bool canLeaveBookshelf = false;
  bool isSavingPage = false;
  bool isBoldEnabled = false;
  std::optional<DesktopReaderCommandContext> readerContext;
  // Page tools whose screens the window cannot show: their items stay disabled.
  std::vector<DesktopPageTool> unavailablePageTools;
  // Absent while the window neither shows a web page nor is covered by a game.
  std::optional<DesktopControllerCommand> onScreenController;
};
