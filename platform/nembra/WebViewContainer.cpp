/*
 * Moves a page's web view out of whatever widget holds it into this box, and keeps a margin free
 * below it. The page model must outlive the container, which asks it for the view again on each
 * inset change and on destruction.
 */
#include "nembra/WebViewContainer.h"

#include "nembra/WebPageModel.h"

#include <cmath>

namespace nembra {

WebViewContainer::WebViewContainer(WebPageModel& page, double bottomViewportInset, bool clipsContent)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model(page) {
  set_name("web-view-container");
  set_hexpand(true);
  set_vexpand(true);
  set_overflow(clipsContent ? Gtk::Overflow::HIDDEN : Gtk::Overflow::VISIBLE);
  GtkWidget* web = GTK_WIDGET(page.webView());
  // A page's view lives in one container at a time.
  if (GtkWidget* parent = gtk_widget_get_parent(web)) {
    if (GTK_IS_BOX(parent)) gtk_box_remove(GTK_BOX(parent), web);
    else if (GTK_IS_WINDOW(parent)) gtk_window_set_child(GTK_WINDOW(parent), nullptr);
    else gtk_widget_unparent(web);
  }
  gtk_widget_set_hexpand(web, TRUE);
  gtk_widget_set_vexpand(web, TRUE);
  gtk_box_append(GTK_BOX(gobj()), web);
  setBottomViewportInset(bottomViewportInset);
}

WebViewContainer::~WebViewContainer() {
  GtkWidget* web = GTK_WIDGET(model.webView());
  // A newer container may have taken the view over already; it is then left where it is.
  if (web && gtk_widget_get_parent(web) == GTK_WIDGET(gobj())) gtk_box_remove(GTK_BOX(gobj()), web);
}

void WebViewContainer::setBottomViewportInset(double value) {
  // Negative insets become 0. The margin is in whole pixels, so 12.6 gives 13 while
  // bottomViewportInset() still returns 12.6.
  inset = std::max(0.0, value);
  if (GtkWidget* web = GTK_WIDGET(model.webView())) gtk_widget_set_margin_bottom(web, static_cast<int>(std::lround(inset)));
}

} // namespace nembra
