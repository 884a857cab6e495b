#pragma once
// The window's configurable toolbar: the stored action list, the touch
// layout's address toolbar at the bottom (below 700 px), the configured
// buttons of the desktop toolbar, the toolbar editor, the address input sheet
// of the touch layout and the window operations behind every action.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chrome/addresstoolbar/AddressToolbar.h"
#include "chrome/addresstoolbar/AddressToolbarLayout.h"
#include "foundation/UUID.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserScreenHost.h"
#include "window/BrowserTabCommands.h"
#include "window/BrowserTouchPaging.h"
#include "workspace/WorkspaceLibrary.h"
#include "workspace/WorkspaceSearch.h"
#include "workspace/WorkspaceSiteSettings.h"
#include "workspace/WorkspaceTabs.h"

class BrowserDownloadManager;
class BrowserPageArea;
class TalvoAddressInputView;

struct BrowserToolbarInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& workspaceTabs;
  WorkspaceLibrary& library;
  WorkspaceSearch& search;
  WorkspaceSiteSettings& siteSettings;
  BrowserDownloadManager& downloads;
  BrowserTabCommands& tabs;
  BrowserTouchPaging& touchPaging;
  // Draws the capsule's tab swipe as it goes.
  BrowserPageArea& pageArea;
  Gtk::Overlay& pageOverlay;          // the touch layout's address input lies over the page
  Gtk::Box& desktopConfiguredActions; // the desktop toolbar's place for configured buttons
  std::function<bool()> isReadAloudActive;
};

// Reports its width when it changes: the window's layout follows it.
class BrowserWidthProbe : public Gtk::Widget {
public:
  std::function<void(int)> widthChanged;

protected:
  void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  int lastWidth = -1;
};

class BrowserToolbar : public AddressToolbarOwner {
public:
  explicit BrowserToolbar(BrowserToolbarInputs inputs);
  ~BrowserToolbar() override;
  BrowserToolbar(const BrowserToolbar&) = delete;
  BrowserToolbar& operator=(const BrowserToolbar&) = delete;

  // The stored list, decoded.
  TalvoToolbarActionList configuredActions() const;
  // Done in the editor: the list goes to the settings.
  void saveToolbarActions(const TalvoToolbarActionList& actions);
  void showToolbarConfiguration();
  void closeToolbarConfiguration();

  BrowserChromeLayout layout() const { return layout_; }
  // For tests and the window: follow a width as the probe would.
  void setWindowWidth(int width);

  // The widgets the window places: the probe at the top, the touch chrome at the bottom.
  Gtk::Widget& widthProbe() { return probe; }
  Gtk::Widget& touchChrome() { return touchColumn; }
  // Where the find bar stands in the touch layout (it takes the toolbar's place).
  Gtk::Box& touchFindBarPlace() { return findPlace; }

  // The chrome follows the window: the touch toolbar, the desktop buttons, the input sheet.
  void refresh(bool showsChrome);
  // A page is about to go: nothing here may keep it.
  void releasePage(nembra::WebPageModel* page);

  AddressToolbar& addressToolbar() { return touchToolbar; }
  ToolbarActionSlot* desktopSlot(TalvoToolbarAction action);
  TalvoAddressInputView* addressInput() { return inputSheet.get(); }

  // The window operations of the toolbar's actions: the "toolbar" group and the swipe's reports.
  AddressToolbarHost toolbarActions();
  // Runs a command as its button would; false while it is disabled.
  bool activate(ToolbarCommand command);
  AddressToolbarValues toolbarValues();
  // The tab swipe of the capsule, and where its downloads button stands.
  bool beginAddressSwipe(bool next) override;
  void updateAddressSwipe(double offset) override;
  void endAddressSwipe(bool committed) override;
  void finishAddressSwipe(bool next) override;
  void downloadAnchorChanged(double x) override { downloadAnchorX = x; }
  std::optional<AddressToolbarTabPreview> tabPreview(bool next) const;
  std::optional<foundation::UUID> addressSwipeTarget() const { return swipeTarget; }
  double addressSwipeOffset() const { return swipeOffset; }

  // Operations behind the actions.
  void shareCurrentPage();
  void copyCurrentPageLink();
  void runReaderModeToggle(bool vertical);
  void duplicateCurrentTab();

private:
  void registerPanel();
  // The table of the toolbar's commands (BrowserToolbarActions.cpp), each row naming its body.
  void installCommands();
  void showRecentHistory();
  void showHomeSettings();
  void toggleReaderMode();
  void toggleVerticalReaderMode();
  void toggleAudioOnlyMode();
  void refreshCommandStates();
  void refreshDesktopSlots(nembra::WebPageModel* page, const AddressToolbarValues& values,
                           const AddressToolbarHost& actions);
  void refreshAddressInput(bool touchChromeShown);
  void clearFocus();
  Gtk::Window* window() const;
  void publishAddressSwipe();
  void dropAddressSwipe();

  BrowserToolbarInputs inputs;
  BrowserChromeLayout layout_ = BrowserChromeLayout::desktop;
  BrowserWidthProbe probe;
  Gtk::Box touchColumn{Gtk::Orientation::VERTICAL};
  Gtk::Button errorBanner;
  Gtk::Box findPlace{Gtk::Orientation::VERTICAL};
  AddressToolbar touchToolbar;
  Glib::RefPtr<Gio::SimpleActionGroup> commands_ = Gio::SimpleActionGroup::create();
  // Commands that open a panel the window may have no screen for.
  std::vector<std::pair<AddressToolbarCommand, BrowserPanel>> panelCommands;
  std::vector<std::unique_ptr<ToolbarActionSlot>> desktopSlots;
  TalvoToolbarActionList desktopSlotActions;
  std::unique_ptr<TalvoAddressInputView> inputSheet;
  std::optional<foundation::UUID> swipeTarget;
  double swipeOffset = 0;
  bool swipeTargetsNext = false;
  std::optional<double> downloadAnchorX;
  runtime::LifetimeToken lifetime;
  runtime::ConnectionSet connections;
};
