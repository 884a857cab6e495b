#pragma once
// A browser window's own actions ("win.*") behind the desktop keys and the
// Edit menu: the neighbouring tab, the text-size steps and the clipboard items.
#include <gtkmm.h>

#include <functional>

class BrowserRootView;

// rootView: the window's browser, or null while it shows something else
// (the consent page), when only the clipboard items act.
void installDesktopWindowActions(Gtk::ApplicationWindow& window, std::function<BrowserRootView*()> rootView);
