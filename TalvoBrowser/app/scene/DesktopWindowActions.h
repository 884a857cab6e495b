#pragma once
// A browser window's own actions ("win.*") behind the Edit menu's clipboard
// items. The browser's commands (the neighbouring tab, the text-size steps and
// the rest) are the root view's "win" and "tab" actions, which join the window.
#include <gtkmm.h>

#include <functional>

class BrowserRootView;

// rootView: the window's browser, or null while it shows something else
// (the consent page); the clipboard items act on its page or on the focus.
void installDesktopWindowActions(Gtk::ApplicationWindow& window, std::function<BrowserRootView*()> rootView);
