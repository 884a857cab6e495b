#pragma once
// How a browser window turns its own state into the command context it
// publishes. Plain functions so the window and the tests share one rule.
#include <optional>

#include "chrome/commands/DesktopBrowserCommandContext.h"

// What the window knows about its selected tab when it builds the context.
struct DesktopSelectedTabState {
  bool hasSelectedTab = false;
  bool hasAIChat = false;       // the tab shows an AI chat instead of a page
  bool tabHasURL = false;       // the tab's own stored address
  bool hasSelectedPage = false; // a page model exists for the tab
  bool pageHasCurrentURL = false;

  bool operator==(const DesktopSelectedTabState&) const = default;
};

// The internal home page stands in for a tab with no address that has not
// loaded anything (and always while the home bookshelf is shown).
bool isShowingInternalHomePage(const DesktopSelectedTabState& tab, bool isShowingHomeBookshelf);

// Back leaves what the window shows over its page: the bookshelf or a book.
bool canLeaveWithBack(bool isShowingHomeBookshelf, bool isShowingBook);
// A tab is selected, it shows neither the home page nor an AI chat.
bool isWebContentActive(const DesktopSelectedTabState& tab, bool isShowingHomeBookshelf);

struct DesktopWindowCommandInputs {
  DesktopSelectedTabState tab;
  bool isShowingHomeBookshelf = false;
  bool isShowingBook = false;
  bool isShowingDesktopHomeModal = false;
  bool isBrowserContentFrontmost = true; // no panel, sheet or other presentation is up
  bool isSavingPageArchive = false;
  bool isGlobalBoldEnabled = false;
};

// The window's action groups, "win" and "tab".
struct DesktopCommandGroups {
  runtime::GObjectRef<GActionGroup> window;
  runtime::GObjectRef<GActionGroup> tab;
};

// The context as the window publishes it. The window's action groups are kept
// only while a page is selected; page is the selected page (nullptr when there
// is none).
DesktopBrowserCommandContext makeDesktopCommandContext(const DesktopWindowCommandInputs& inputs,
                                                       DesktopCommandGroups groups, nembra::WebPageModel* page,
                                                       std::optional<DesktopReaderCommandContext> readerContext);
