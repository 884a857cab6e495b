#pragma once
// Paging by clicks in one window: the switch, layout and direction switch it
// reads from the shared settings, its settings panel, the regions over the
// selected tab's web page and the dashed hint that outlines them for a moment
// when paging comes on, its layout changes while on, or a window starts with
// it on.
#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"
#include "web/touchpaging/WebTouchPagingActions.h"
#include "web/touchpaging/WebTouchPagingBridge.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"

class WebPageView;
class BrowserContextMenuHandling;
class BrowserPageArea;

namespace nembra {
class WebPageModel;
struct WebPageContextElement;
} // namespace nembra

struct BrowserTouchPagingInputs {
  const BrowserScreenHost& host;
  // The page view shown now (none for the home page).
  BrowserPageArea& pageArea;
  // The window's card for a link or image.
  BrowserContextMenuHandling& contextMenu;
};

class BrowserTouchPaging {
public:
  static constexpr auto hintDuration = std::chrono::milliseconds(1000);

  // Adds the panel's row to the host's registry.
  explicit BrowserTouchPaging(BrowserTouchPagingInputs inputs);
  ~BrowserTouchPaging();
  BrowserTouchPaging(const BrowserTouchPaging&) = delete;
  BrowserTouchPaging& operator=(const BrowserTouchPaging&) = delete;

  void toggleTouchPaging();
  void toggleTouchPagingDirection();
  void showSettings();
  // From the toolbar: the keys leave the button that opened the panel.
  void showSettingsFromToolbar();
  void closeSettings();
  // The window has started: a hint when paging is on.
  void windowStarted();

  // The regions and hint follow the shown page, the settings and the panel.
  void refresh();
  // The shown page view is about to go.
  void pageViewLeaving();

  // The page's actions, with the direction switch read at every call.
  WebTouchPagingActions makeTouchPagingActions(nembra::WebPageModel& page, Gtk::Widget& pageView);
  // Looks up the link or image at a point of the page view; shows the card for it.
  void requestContextMenu(double x, double y, nembra::WebPageModel& page, Gtk::Widget& pageView,
                          std::function<void(bool)> answer);

  void showHint();
  void hideHint();
  bool isShowingHint() const { return hintShown; }
  WebTouchPagingBridge* bridge() { return bridge_.get(); }

private:
  void enabledChanged();
  void modeChanged();

  BrowserTouchPagingInputs inputs;
  std::unique_ptr<WebTouchPagingBridge> bridge_;
  std::uint64_t hintGeneration = 0;
  bool hintShown = false;
  runtime::SourceHandle hintTimer;
  runtime::LifetimeToken lifetime;
  runtime::ConnectionSet connections;
};
