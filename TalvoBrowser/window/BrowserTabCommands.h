#pragma once
// The window's tab commands: new, select, close and private tabs and the
// neighbouring tab.
#include <gtkmm.h>

#include <optional>

#include "window/BrowserCommandContextHost.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationHost.h"
#include "workspace/WorkspaceTabs.h"

class ExternalRedirectManager;

// What the tab commands ask of the window that holds them.
class BrowserTabCommandsOwner {
public:
  // The address field shows the selected tab's address again.
  virtual void syncAddressText() = 0;
  // A new tab is ready for its address to be typed.
  virtual void prepareNewTabInput() = 0;
  // Everything that shows or watches the page lets go of it.
  virtual void releaseViewsOf(nembra::WebPageModel* page) = 0;

protected:
  ~BrowserTabCommandsOwner() = default;
};

struct BrowserTabCommandInputs {
  WorkspaceTabs& tabs;
  ExternalRedirectManager& redirects;
  BrowserNotices& notices;
  BrowserPresentationHost& presentationHost;
  // Asked whether the chrome takes commands.
  BrowserCommandContextHost& operations;
  BrowserTabCommandsOwner& owner;
};

class BrowserTabCommands {
public:
  explicit BrowserTabCommands(BrowserTabCommandInputs inputs);

  void newTab();
  // A private tab, whatever the selected tab is, with the caret in the address field.
  void newPrivateTab();
  void togglePrivateBrowsing();
  void openURLInNewTab(const foundation::URL& url);
  void selectTab(const foundation::UUID& id);
  void closeTab(const foundation::UUID& id);
  void closeCurrentTab();
  // The tab after (next) or before the selected one, wrapping round.
  std::optional<foundation::UUID> neighbourTabID(bool next) const;
  void showNeighbourTab(bool next);
  // The tab a number key picks (numberedTabID); nothing when there is none.
  void showNumberedTab(int number);
  // Every tab, the ones on the home page too.
  std::int64_t tabCount() const;

private:
  void showTabByKey(const std::optional<foundation::UUID>& target);

  BrowserTabCommandInputs inputs;
};
