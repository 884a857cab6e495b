#pragma once
// The widget that shows a page's web content, with room kept free at the
// bottom for bars laid over the page.
#include <gtkmm/box.h>

namespace nembra {

class WebPageModel;

class WebViewContainer : public Gtk::Box {
public:
  // clipsContent keeps the page inside the container's bounds.
  WebViewContainer(WebPageModel& page, double bottomViewportInset, bool clipsContent = true);
  ~WebViewContainer() override;

  void setBottomViewportInset(double inset);
  double bottomViewportInset() const { return inset; }
  WebPageModel& page() const { return model; }

private:
  WebPageModel& model;
  double inset = 0;
};

} // namespace nembra
