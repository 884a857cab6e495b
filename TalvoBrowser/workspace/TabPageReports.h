#pragma once
// What a tab's page follower reports to the tabs it belongs to: the one way
// from a page's follower back up to the window's tabs.
#include <optional>
#include <string>

#include "foundation/URL.h"
#include "foundation/UUID.h"

class TabPageReports {
public:
  // The tab names the page it shows: its title and the address it restores to.
  virtual void updateTab(const foundation::UUID& id, const std::string& title,
                         const std::optional<foundation::URL>& url) = 0;
  // A load into the tab failed: the tab names the address that failed.
  virtual void showFailedAddress(const foundation::UUID& id, const foundation::URL& url) = 0;
  // The tab's page finished a visit worth keeping in the history.
  virtual void recordVisit(const foundation::UUID& tabID, const std::string& title, const foundation::URL& url) = 0;
  // The tab's back-and-forward list changed.
  virtual void backForwardChanged(const foundation::UUID& tabID) = 0;

protected:
  ~TabPageReports() = default;
};
