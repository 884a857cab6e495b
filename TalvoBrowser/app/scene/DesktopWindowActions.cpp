#include "app/scene/DesktopWindowActions.h"

#include "chrome/commands/DesktopWindowKeyCommands.h"
#include "chrome/menu/DesktopEditCommands.h"
#include "sitesettings/WebFontSettings.h"
#include "web/WebPageView.h"
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"

namespace {

void perform(Gtk::Window& window, BrowserRootView* root, DesktopWindowKeyCommand command) {
  using K = DesktopWindowKeyCommand;
  switch (command) {
  case K::cut:
  case K::copy:
  case K::paste:
  case K::selectAll: {
    auto* shown = root ? root->pageArea().shownPageView() : nullptr;
    performDesktopEditCommand(window, command, shown ? shown->page().webView() : nullptr);
    return;
  }
  default: break;
  }
  if (!root) return;
  switch (command) {
  case K::nextTab: root->tabs().showNeighbourTab(true); break;
  case K::previousTab: root->tabs().showNeighbourTab(false); break;
  case K::textLarger: root->screens().moreMenu().stepTextSize(1); break;
  case K::textSmaller: root->screens().moreMenu().stepTextSize(-1); break;
  case K::textReset: root->screens().moreMenu().setTextSize(WebFontSettings::defaultScale); break;
  default: break;
  }
}

} // namespace

void installDesktopWindowActions(Gtk::ApplicationWindow& window, std::function<BrowserRootView*()> rootView) {
  for (const auto& info : desktopWindowKeyCommands()) {
    window.add_action(std::string(info.actionName), [&window, rootView, command = info.command] {
      perform(window, rootView(), command);
    });
  }
}
