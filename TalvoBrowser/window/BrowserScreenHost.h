#pragma once
// What every screen over the page is given by its window: the panel host and
// the notices, the presentation with its refreshes, and the window's commands,
// through which a screen opens another by name (BrowserScreenCommand).
#include <functional>
#include <string>

#include "chrome/commands/BrowserScreenCommand.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserWindowCommands.h"
#include "window/panels/BrowserPanelHost.h"

class BrowserAddressEntry;

struct BrowserScreenHost {
  BrowserPanelHost& panels;
  BrowserNotices& notices;
  BrowserWindowCommands& commands;
  // The address field: its text, input, and loading an address as if typed.
  BrowserAddressEntry& address;
  // The root view: the window, the clipboard and the key focus are found from it.
  Gtk::Widget& view;
  std::function<void(const std::function<void(BrowserPresentationState&)>&)> updatePresentation;
  std::function<const BrowserPresentationState&()> presentation;
  // The shown panels follow the models.
  std::function<void()> refreshPanels;
  // The toolbar and the more menu follow a changed setting or state.
  std::function<void()> refreshChrome;
  // No widget of the window keeps the keys.
  std::function<void()> clearKeyFocus;
  // The selected tab shows the browser's own home page.
  std::function<bool()> isShowingInternalHomePage;

  // Runs another screen's entry point, or a window command, as its menu entry would.
  void run(BrowserScreenCommand command) const { commands.activate(command); }
  void run(BrowserWindowCommand command) const { commands.activate(command); }
  void run(SelectedTabCommand command) const { commands.activate(command); }

  // Puts the text into the address field and submits it, as if typed.
  void openAddress(const std::string& text) const;
  // The address input, where it is shown, closes.
  void dismissShownAddressInput() const;
  // No text field of the window keeps editing.
  void clearWindowFocus() const;
};
