#pragma once
// What every screen over the page is given by its window: the panel host and
// the notices, the presentation with its refreshes, and the window's commands,
// through which a screen opens another by name (BrowserScreenCommand).
#include <functional>
#include <string>

#include "chrome/commands/BrowserScreenCommand.h"
#include "window/BrowserCommandContextHost.h"
#include "window/BrowserContentCover.h"
#include "window/BrowserDeviceOperations.h"
#include "window/BrowserNotices.h"
#include "window/BrowserOverviewSource.h"
#include "window/BrowserPresentationHost.h"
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
  // The presentation, its refreshes and the key focus.
  BrowserPresentationHost& presentationHost;
  // The commands the window publishes and whether it takes them now.
  BrowserCommandContextHost& commandContext;
  // Covers the window's content while a screen takes the whole window.
  BrowserContentCover& contentCover;
  // The window overview as this window configures it.
  BrowserOverviewSource& overview;
  // Turning the screen, sharing a file.
  BrowserDeviceOperations& device;

  const BrowserPresentationState& presentation() const { return presentationHost.presentation(); }
  void updatePresentation(const BrowserPresentationChange& change) const {
    presentationHost.updatePresentation(change);
  }
  void refreshPanels() const { presentationHost.refreshPanels(); }
  void refreshChrome() const { presentationHost.refreshChrome(); }
  void clearKeyFocus() const { presentationHost.clearKeyFocus(); }
  bool isShowingInternalHomePage() const { return presentationHost.isShowingInternalHomePage(); }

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
