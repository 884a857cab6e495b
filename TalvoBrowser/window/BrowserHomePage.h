#pragma once
// The window's native home page and the screens around it: the home view the
// page area shows for a tab without an address, the home settings sheet, and
// making the program the desktop's default browser. The home view's callbacks
// land here: a shortcut is submitted like typed input, the bookshelf's go to
// the window's reader hooks after leaving address entry, and whether a home
// modal is up becomes the window's `isShowingDesktopHomeModal`.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "home/HomeBookshelfCardInputs.h"
#include "home/TalvoHomeView.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserReaderBookshelf.h"
#include "window/BrowserReaderSession.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceLibrary.h"
#include "workspace/WorkspaceSearch.h"
#include "workspace/WorkspaceTabs.h"

struct BrowserHomePageInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  WorkspaceLibrary& library;
  WorkspaceSearch& search;
  // Opens the bookshelf card's books; a failure goes to its import alert.
  BrowserReaderSession& readerSession;
  // Makes the home page's bookshelf card.
  BrowserReaderBookshelf& bookshelf;
  // The desktop's default-browser choice; GIO's by default.
  std::function<bool()> makeDefaultBrowser = {};
};

class BrowserHomePage : private TalvoHomeViewOwner {
public:
  // Adds the home settings sheet to the host's registry.
  explicit BrowserHomePage(BrowserHomePageInputs inputs);
  ~BrowserHomePage();
  BrowserHomePage(const BrowserHomePage&) = delete;
  BrowserHomePage& operator=(const BrowserHomePage&) = delete;

  // A fresh home view for the selected tab; the page area owns it.
  std::unique_ptr<Gtk::Widget> makeHomeView();
  // The page area let go of the home view.
  void homeViewGone();
  TalvoHomeView* homeView() { return shown; }

  void showHomeSettings();
  void closeHomeSettings();
  void openDefaultBrowserSettings();

private:
  void setModal(bool modal);
  // The home view's questions.
  const std::vector<ostrel::BrowserHistoryEntry>& history() override;
  void openShortcut(const std::string& text) override;
  std::unique_ptr<Gtk::Widget> makeBookshelfCard(std::function<double()> availableWidth) override;
  void modalPresentationChanged(bool modal) override;
  void share(const std::string& text, std::function<void()> closed) override;
  bool selectedTabIsPrivate() const;

  BrowserHomePageInputs inputs;
  TalvoHomeView* shown = nullptr;
  runtime::ConnectionSet connections;
};
