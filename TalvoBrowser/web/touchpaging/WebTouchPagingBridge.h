#pragma once
// Paging by clicks on one shown page: a drag gesture in the capture phase of
// the page view claims a primary press only when it starts in a region of the
// current layout and denies every other, so clicks elsewhere, other buttons,
// wheel scrolling, keys and text selection reach the page unchanged. The
// dashed hint lies over the page view while the owner asks for it.
//
// The owner makes a bridge while paging is on over a page and drops it when
// paging goes off, its panel opens or another page is shown; a press under
// way then ends quietly.
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "web/touchpaging/WebTouchPagingActions.h"
#include "web/touchpaging/WebTouchPagingHintOverlay.h"
#include "web/touchpaging/WebTouchPagingPress.h"

class WebTouchPagingBridge {
public:
  // acceptsPress: false while the page view shows something other than web content.
  WebTouchPagingBridge(Gtk::Overlay& pageView, WebTouchPagingMode mode, WebTouchPagingActions actions,
                       std::function<bool()> acceptsPress);
  ~WebTouchPagingBridge();
  WebTouchPagingBridge(const WebTouchPagingBridge&) = delete;
  WebTouchPagingBridge& operator=(const WebTouchPagingBridge&) = delete;

  Gtk::Overlay& pageView() const { return view; }
  WebTouchPagingMode mode() const { return currentMode; }
  void update(WebTouchPagingMode mode, WebTouchPagingActions actions);
  void setHintShown(bool shown);
  bool isHintShown() const { return hint.get_visible(); }
  const WebTouchPagingHintOverlay& hintOverlay() const { return hint; }

  // The gesture's steps, in page view coordinates; the window test drives
  // them as GTK cannot make pointer events in-process. pressBegan answers
  // whether the press is claimed.
  bool pressBegan(double x, double y);
  void pressMoved(double dx, double dy);
  void pressEnded();
  void pressCancelled();
  void pressHeld();
  bool isPressPending() const { return press.isPending(); }

private:
  void longPress(const WebTouchPagingLongPress& held);

  Gtk::Overlay& view;
  WebTouchPagingMode currentMode;
  WebTouchPagingActions actions;
  std::function<bool()> acceptsPress;
  WebTouchPagingPress press;
  WebTouchPagingHintOverlay hint;
  Glib::RefPtr<Gtk::GestureDrag> gesture;
  runtime::SourceHandle holdTimer;
  runtime::LifetimeToken lifetime;
};
