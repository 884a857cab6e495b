/*
 * Registers the clipboard actions on the window; each finds its page when activated, not when
 * installed, so it follows the page then shown.
 */
#include "app/scene/DesktopWindowActions.h"

#include "chrome/commands/DesktopWindowKeyCommands.h"
#include "chrome/menu/DesktopEditCommands.h"
#include "web/WebPageView.h"
#include "window/BrowserRootView.h"

void installDesktopWindowActions(Gtk::ApplicationWindow& window, std::function<BrowserRootView*()> rootView) {
  using K = DesktopWindowKeyCommand;
  for (const auto command : {K::cut, K::copy, K::paste, K::selectAll}) {
    window.add_action(std::string(desktopWindowKeyCommandInfo(command).actionName), [&window, rootView, command] {
      auto* root = rootView();
      // Without a browser or a shown page, the command gets a null web view.
      auto* shown = root ? root->pageArea().shownPageView() : nullptr;
      performDesktopEditCommand(window, command, shown ? shown->page().webView() : nullptr);
    });
  }
}
