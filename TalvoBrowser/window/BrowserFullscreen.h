#pragma once
// The window's full screen: the page fills the screen without toolbars, and
// the fullscreen controls (the floating ball and its menu) lie over it. The
// toolbar's fullscreen action and F11 enter it; F11 again, the menu's exit
// entry, or the window leaving full screen on its own end it. A page's element
// (a video) that asks for the screen shows alone, without the controls, until
// it leaves (Escape or the page) and the window comes back as it was.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "panels/fullscreen/TalvoFullscreenControls.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserPresentationHost.h"
#include "window/BrowserWindowCommands.h"

struct BrowserFullscreenInputs {
  Gtk::Overlay& pageOverlay;
  Gtk::Widget& view; // its window goes full screen
  BrowserPresentationHost& presentationHost;
  // The menu's entries run the window's commands by name.
  BrowserWindowCommands& commands;
  std::function<std::int64_t()> accelerationPercent;
};

class BrowserFullscreen : private TalvoFullscreenControlsOwner {
public:
  explicit BrowserFullscreen(BrowserFullscreenInputs inputs);
  ~BrowserFullscreen();
  BrowserFullscreen(const BrowserFullscreen&) = delete;
  BrowserFullscreen& operator=(const BrowserFullscreen&) = delete;

  bool isFullscreen() const { return inputs.presentationHost.presentation().isFullscreen; }
  void toggle();
  void enter();
  void exit();
  // The selected page's element went full screen or left it.
  void showPageElement(bool shown);
  // The controls follow the page speed and the app language.
  void refresh();

  TalvoFullscreenControls* controls() const { return controls_.get(); }

private:
  Gtk::Window* window() const;
  void enterWithControls(bool withControls);
  void windowStateChanged();
  // The controls' menu: the window's commands by name.
  void run(FullscreenMenuEntry entry) override;

  BrowserFullscreenInputs inputs;
  std::unique_ptr<TalvoFullscreenControls> controls_;
  bool windowWasFullscreen = false;
  bool menuBarWasShown = false;
  bool forPageElement = false;
  runtime::ScopedConnection windowState;
};
