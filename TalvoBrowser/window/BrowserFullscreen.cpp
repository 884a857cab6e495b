/*
 * Keeps two things in step: the presentation's isFullscreen flag, which isFullscreen() reads, and
 * the state of the window that holds the view. enterWithControls() sets the flag, lays the
 * controls over the page if asked, and then sends the window full screen; exit() undoes this and
 * sets the flag back last. A window that leaves full screen by itself comes back through
 * windowStateChanged() into exit(). When the view is in no window, only the flag and the controls
 * change.
 */
#include "window/BrowserFullscreen.h"

#include "app/style/WindowOf.h"
#include "panels/fullscreen/TalvoFullscreenControls.h"
#include "window/OverlayRetirement.h"

BrowserFullscreen::BrowserFullscreen(BrowserFullscreenInputs in) : inputs(std::move(in)) {}

BrowserFullscreen::~BrowserFullscreen() {
  // The listener goes first, then the overlay lets go of the controls while they still exist.
  windowState.reset();
  if (controls_) inputs.pageOverlay.remove_overlay(*controls_);
}

Gtk::Window* BrowserFullscreen::window() const { return windowOf(inputs.view); }

void BrowserFullscreen::toggle() {
  if (isFullscreen())
    exit();
  else
    enter();
}

void BrowserFullscreen::enter() { enterWithControls(true); }

void BrowserFullscreen::showPageElement(bool shown) {
  if (shown) {
    // Already full screen by the person's choice: it stays so after the element leaves.
    if (isFullscreen()) return;
    // Marks this full screen as the element's, so that its leaving may end it; exit() clears the
    // mark, and a later showPageElement(false) then does nothing.
    forPageElement = true;
    enterWithControls(false);
  } else if (forPageElement) {
    exit();
  }
}

void BrowserFullscreen::enterWithControls(bool withControls) {
  if (isFullscreen()) return;
  inputs.presentationHost.updatePresentation([](BrowserPresentationState& state) {
    state.isFullscreen = true;
    state.isShowingAddressInput = false;
  });
  if (withControls) {
    controls_ = std::make_unique<TalvoFullscreenControls>(static_cast<TalvoFullscreenControlsOwner&>(*this));
    controls_->set_name("browser.fullscreenControls");
    inputs.pageOverlay.add_overlay(*controls_);
    inputs.pageOverlay.set_measure_overlay(*controls_, false);
    refresh();
  }
  if (auto* shown = window()) {
    // Changes are judged against the last state seen: false to true is only recorded, while a
    // later true to false runs exit().
    windowWasFullscreen = shown->is_fullscreen();
    windowState = shown->property_fullscreened().signal_changed().connect([this] { windowStateChanged(); });
    // The page alone fills the screen; the menu bar's keys stay.
    if (auto* application = applicationWindowOf(shown)) {
      // Remembered so that exit() brings back only a menu bar that was showing.
      menuBarWasShown = application->get_show_menubar();
      application->set_show_menubar(false);
    }
    shown->fullscreen();
  }
}

void BrowserFullscreen::exit() {
  if (!isFullscreen()) return;
  // The listener ends first, or unfullscreen() below would bring this object's own change back
  // through windowStateChanged().
  windowState.reset();
  if (auto* shown = window()) {
    if (shown->is_fullscreen()) shown->unfullscreen();
    if (auto* application = applicationWindowOf(shown); application && menuBarWasShown)
      application->set_show_menubar(true);
  }
  menuBarWasShown = false;
  forPageElement = false;
  // The controls' own menu entry may be what got here.
  if (controls_) retireOverlay(inputs.pageOverlay, std::unique_ptr<Gtk::Widget>(controls_.release()));
  inputs.presentationHost.updatePresentation([](BrowserPresentationState& state) { state.isFullscreen = false; });
}

void BrowserFullscreen::windowStateChanged() {
  auto* shown = window();
  if (!shown) return;
  const bool now = shown->is_fullscreen();
  // The window manager (or its own key) took the window out of full screen.
  if (windowWasFullscreen && !now) exit();
  windowWasFullscreen = now;
}

void BrowserFullscreen::refresh() {
  if (!controls_) return;
  controls_->update({.accelerationPercent = static_cast<int>(inputs.accelerationPercent())});
}

void BrowserFullscreen::run(FullscreenMenuEntry entry) {
  switch (entry) {
  case FullscreenMenuEntry::exit: exit(); return;
  case FullscreenMenuEntry::home: inputs.commands.activate(SelectedTabCommand::goHome); return;
  case FullscreenMenuEntry::back: inputs.commands.activate(SelectedTabCommand::goBack); return;
  case FullscreenMenuEntry::refresh: inputs.commands.activate(SelectedTabCommand::reload); return;
  case FullscreenMenuEntry::downloads: inputs.commands.activate(BrowserWindowCommand::showDownloads); return;
  case FullscreenMenuEntry::acceleration: inputs.commands.activate(BrowserWindowCommand::showTabAcceleration); return;
  }
}
