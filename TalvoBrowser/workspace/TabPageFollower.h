#pragma once
// What the window's model hears of one tab's page, from the page's making and
// whether or not the page is shown: the tab follows the page's title and
// address (or the address that failed to load), the history records the visit
// and its title, the tab's back-and-forward change reaches the session, and
// the icon a standard page declares is kept for the home page.
#include <optional>
#include <string>

#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "nembra/WebPageModel.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

class TabPageReports;
class WorkspaceLibrary;

class TabPageFollower {
public:
  // A private tab's page leaves nothing in the history or the icon store.
  TabPageFollower(TabPageReports& tabs, WorkspaceLibrary& library, const foundation::UUID& tabID, bool isPrivate,
                  nembra::WebPageModel& page);
  TabPageFollower(const TabPageFollower&) = delete;
  TabPageFollower& operator=(const TabPageFollower&) = delete;

private:
  // The tab names the page, or the address that failed while it does.
  void reportTab();
  void loadingChanged();
  void titleChanged();
  void keepIcon();

  TabPageReports& tabs;
  WorkspaceLibrary& library;
  foundation::UUID tabID;
  bool isPrivate;
  nembra::WebPageModel& page;
  // Values last seen; the tab is told only of a change. The engine's address
  // moves to an address asked for before anything is committed there: the tab
  // keeps the address asked for until the page commits (or fails).
  std::string seenTitle;
  std::optional<foundation::URL> seenRestorationURL;
  // The tab was last told of a failed address, not of the page in the view.
  bool reportedFailure = false;
  // The page's icon answers come after a script run.
  runtime::LifetimeToken lifetime;
  runtime::ConnectionSet connections;
};
