#pragma once
// The window's tab commands: new, select, close and private tabs and the
// neighbouring tab.
#include <gtkmm.h>

#include <optional>

#include "window/BrowserCommandContextHost.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPageLeaving.h"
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
  // The window's view: a page's question before it is left shows over its window.
  Gtk::Widget& view;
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
  // Closes the tab at once, whatever its page would ask.
  void closeTab(const foundation::UUID& id);
  // Closes the tab once its page lets it: a page that asks before it is left
  // asks the person, who may stay.
  void askToCloseTab(const foundation::UUID& id);
  // done(true) once every tab's page lets it close, done(false) when the person stays on one.
  void askToCloseEveryTab(std::function<void(bool mayClose)> done);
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
  BrowserPageLeaving leaving{BrowserPageLeavingInputs{
      .tabs = inputs.tabs,
      .view = inputs.view,
      .showTab = [this](const foundation::UUID& id) { selectTab(id); },
  }};
};
