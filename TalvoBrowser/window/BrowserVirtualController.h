#pragma once
// The window's on-screen controller: its session model, bound to the
// selected tab's page, and the layer over the page that holds the controller's
// drawing. It follows the selected tab (a change hides the controller and
// binds the new page), the page's address (the matching profile), the end of
// private browsing, the window's activity and size, the address entry, the tab
// overview and the more menu. The View menu's "On-Screen Controller" command
// shows and hides the controller of a game covering the window, else this one.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chrome/commands/DesktopBrowserCommandContext.h"
#include "controller/ControllerProfileStore.h"
#include "runtime/ScopedConnection.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"
#include "window/BrowserCommandContextHost.h"
#include "window/BrowserPresentationHost.h"
#include "workspace/WorkspaceTabs.h"

namespace runtime {
class UserDefaults;
}

class BrowserControllerLayer;

// Builds the on-screen controller's widget for a session model.
using VirtualControllerOverlayFactory = std::function<std::unique_ptr<Gtk::Widget>(VirtualControllerSessionModel&)>;
// The controller's own overlay: controls, tools menu, layout editor and opacity sheet.
VirtualControllerOverlayFactory standardVirtualControllerOverlay();

struct BrowserVirtualControllerInputs {
  WorkspaceTabs& tabs;
  // The controller's layer lies over the page, under the window's panels and notices.
  Gtk::Overlay& pageOverlay;
  BrowserPresentationHost& presentationHost;
  // Asked whether the selected tab shows its web page (not the home page, the bookshelf
  // or an AI chat); told when the controller's command changed.
  BrowserCommandContextHost& commandContext;
  // The controller of the game covering the window, if one does.
  std::function<VirtualControllerSessionModel*()> coveringController;
  // Builds the controller's widget; while empty nothing is drawn over the page.
  VirtualControllerOverlayFactory makeOverlay = {};
  // Where the profiles live; the default folder when none.
  std::optional<std::filesystem::path> profileFolder = std::nullopt;
  // The selected profile per scope; the standard defaults when none.
  runtime::UserDefaults* selectionDefaults = nullptr;
};

class BrowserVirtualController : public sigc::trackable {
public:
  explicit BrowserVirtualController(BrowserVirtualControllerInputs inputs);
  ~BrowserVirtualController();
  BrowserVirtualController(const BrowserVirtualController&) = delete;
  BrowserVirtualController& operator=(const BrowserVirtualController&) = delete;

  VirtualControllerSessionModel& model() { return *model_; }
  // The controller's drawing comes from its own area; the next refresh builds it.
  void setOverlayFactory(VirtualControllerOverlayFactory factory);
  // Follows the window's state: the selected tab and page, privacy, the
  // address, the panels over the page. The window calls it after every change.
  void refresh();
  // Before the window's models go.
  void release();

  // The View menu's command: absent while neither a web page shows nor a game covers the window.
  std::optional<DesktopControllerCommand> command();
  void toggleShown();

  // The layer over the page that holds the controller's widget.
  Gtk::Widget& layer();

private:
  // The selected tab's page if it has been made; nothing is made here.
  nembra::WebPageModel* madeSelectedPage() const;
  void attachSelectedPage();
  void followPresentation(const BrowserPresentationState& state);
  void followPrivacy();
  void followWindow();
  void refreshLayer();
  void sizeChanged();
  void modelChanged();
  void publishIfChanged();
  // Whether the command is there and, if so, shows the controller.
  std::optional<bool> commandState();
  void watchCoveringController(VirtualControllerSessionModel* controller);
  bool layerPresent();
  void applyLanguage();

  BrowserVirtualControllerInputs inputs;
  std::unique_ptr<ControllerProfileStore> profileStore;
  std::unique_ptr<VirtualControllerSessionModel> model_;
  std::unique_ptr<BrowserControllerLayer> layer_;

  // What the model was last bound to.
  std::optional<foundation::UUID> boundTab;
  bool boundPrivate = false;
  std::optional<foundation::URL> boundURL;
  bool hadPrivateTab = false;
  bool wasShowingAddressInput = false;
  bool wasShowingTabs = false;
  bool wasShowingMoreMenu = false;
  std::optional<bool> publishedCommand;

  VirtualControllerSessionModel* watchedCovering = nullptr;
  Gtk::Window* watchedWindow = nullptr;
  runtime::ScopedConnection activeConnection;
  runtime::ScopedConnection coveringConnection;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection modelConnection;
};
