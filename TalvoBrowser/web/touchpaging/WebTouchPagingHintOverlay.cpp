/*
 * Paints the outlines of the current layout across its own full size, through a cairo context
 * recorded into the GTK snapshot. A change of layout reaches the screen by way of queue_draw,
 * which makes GTK call snapshot_vfunc again.
 */
#include "web/touchpaging/WebTouchPagingHintOverlay.h"

#include <gtk/gtk.h>

#include "web/touchpaging/WebTouchPagingHint.h"

WebTouchPagingHintOverlay::WebTouchPagingHintOverlay(WebTouchPagingMode mode)
    : Glib::ObjectBase("WebTouchPagingHintOverlay"), shownMode(mode) {
  set_name("touchPaging.hint");
  set_can_target(false);
  set_can_focus(false);
  set_hexpand(true);
  set_vexpand(true);
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

void WebTouchPagingHintOverlay::setMode(WebTouchPagingMode mode) {
  if (mode == shownMode) return;
  shownMode = mode;
  queue_draw();
}

void WebTouchPagingHintOverlay::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double width = get_width();
  const double height = get_height();
  if (shownMode == WebTouchPagingMode::ebook || width <= 0 || height <= 0) return;
  graphene_rect_t bounds;
  graphene_rect_init(&bounds, 0, 0, static_cast<float>(width), static_cast<float>(height));
  // The context is ours to release: cairo_destroy ends the drawing, and the snapshot keeps what
  // was recorded.
  cairo_t* cr = gtk_snapshot_append_cairo(snapshot->gobj(), &bounds);
  drawWebTouchPagingHint(cr, shownMode, width, height);
  cairo_destroy(cr);
}
