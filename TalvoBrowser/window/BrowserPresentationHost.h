#pragma once
// What the root view offers the parts it owns: what lies over the page (every
// change goes through updatePresentation), the refreshes that follow a change,
// and the key focus.
#include <gtkmm.h>

#include "window/BrowserPresentationState.h"

class BrowserPresentationHost {
public:
  virtual const BrowserPresentationState& presentation() const = 0;
  virtual void updatePresentation(const BrowserPresentationChange& change) = 0;
  // The shown panels follow the models.
  virtual void refreshPanels() = 0;
  // The toolbar and the more menu follow a changed setting or state.
  virtual void refreshChrome() = 0;
  // No widget of the window keeps the keys.
  virtual void clearKeyFocus() = 0;
  // The window's keys are on this widget or inside it.
  virtual bool keysAreIn(Gtk::Widget& area) = 0;
  virtual void focusShownPage() = 0;
  // The selected tab shows the browser's own home page.
  virtual bool isShowingInternalHomePage() = 0;

protected:
  ~BrowserPresentationHost() = default;
};
