#pragma once
// Lays the dashed outlines of a layout over the page area. It takes no clicks
// and is hidden from accessibility; it draws whenever it is shown.
#include <gtkmm/widget.h>

#include "web/touchpaging/WebTouchPagingMode.h"

class WebTouchPagingHintOverlay : public Gtk::Widget {
public:
  explicit WebTouchPagingHintOverlay(WebTouchPagingMode mode);

  WebTouchPagingMode mode() const { return shownMode; }
  void setMode(WebTouchPagingMode mode);

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  WebTouchPagingMode shownMode;
};
