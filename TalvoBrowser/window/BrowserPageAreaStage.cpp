/*
 * Draws the page area's one child, either in place or shifted sideways with a neighbouring page
 * painted next to it. showSwipe and rest only store the offset and the neighbour and ask for a
 * redraw; snapshot_vfunc then picks the way to draw from that state. Measuring and allocating
 * ignore the offset, so a swipe changes no layout.
 */
#include "window/BrowserPageAreaStage.h"

#include <cmath>
#include <memory>

BrowserPageAreaStage::BrowserPageAreaStage(Gtk::Widget& shownLayers) : layers(shownLayers) {
  set_name("browser.pageArea");
  set_hexpand(true);
  set_vexpand(true);
  // The moved layers and the neighbour end at the area's edges.
  set_overflow(Gtk::Overflow::HIDDEN);
  layers.set_parent(*this);
}

// GTK wants a child let go before its parent is finalized; the child belongs to the caller and
// must outlive the stage.
BrowserPageAreaStage::~BrowserPageAreaStage() { layers.unparent(); }

void BrowserPageAreaStage::showSwipe(double offset, Neighbour neighbour) {
  offset_ = offset;
  neighbour_ = std::move(neighbour);
  queue_draw();
}

void BrowserPageAreaStage::rest() {
  if (!neighbour_ && offset_ == 0) return;
  offset_ = 0;
  neighbour_.reset();
  queue_draw();
}

void BrowserPageAreaStage::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                                         int& minimum_baseline, int& natural_baseline) const {
  layers.measure(orientation, for_size, minimum, natural, minimum_baseline, natural_baseline);
}

void BrowserPageAreaStage::size_allocate_vfunc(int width, int height, int baseline) {
  layers.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

void BrowserPageAreaStage::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const int width = get_width(), height = get_height();
  if (neighbour_) drawNeighbour(snapshot, width, height);
  // A swipe back at offset 0 still has its neighbour, so it does not count as rest and gives no
  // picture.
  if (!neighbour_ && offset_ == 0 && drawnAtRest && width > 0 && height > 0)
    return drawKeepingPicture(snapshot, width, height);
  // Only the drawing moves: the pages keep their place and size, so the engine lays nothing out again.
  snapshot->save();
  const graphene_point_t shift = GRAPHENE_POINT_INIT(static_cast<float>(std::lround(offset_)), 0);
  gtk_snapshot_translate(snapshot->gobj(), &shift);
  snapshot_child(layers, snapshot);
  snapshot->restore();
}

void BrowserPageAreaStage::drawNeighbour(const Glib::RefPtr<Gtk::Snapshot>& snapshot, int width, int height) {
  // Rounded like the layers' shift, so the edges meet without a gap: at width 800 and offset
  // -120.4 the layers run from -120 to 680, and the next tab starts at 680.
  const double x = std::lround(offset_) + (neighbour_->isNext ? width : -width);
  const graphene_rect_t page =
      GRAPHENE_RECT_INIT(static_cast<float>(x), 0, static_cast<float>(width), static_cast<float>(height));
  gtk_snapshot_append_color(snapshot->gobj(), neighbour_->plain.gobj(), &page);
  if (!neighbour_->picture) return;
  snapshot->save();
  const graphene_point_t corner = GRAPHENE_POINT_INIT(static_cast<float>(x), 0);
  gtk_snapshot_translate(snapshot->gobj(), &corner);
  neighbour_->picture->snapshot(snapshot, width, height);
  snapshot->restore();
}

void BrowserPageAreaStage::drawKeepingPicture(const Glib::RefPtr<Gtk::Snapshot>& snapshot, int width, int height) {
  // The layers' nodes are GTK's cached ones: keeping them costs no drawing.
  auto own = Gtk::Snapshot::create();
  snapshot_child(layers, own);
  const std::unique_ptr<GskRenderNode, decltype(&gsk_render_node_unref)> drawn(gtk_snapshot_to_node(own->gobj()),
                                                                               gsk_render_node_unref);
  // The layers drew nothing, so no picture is handed out for this frame.
  if (!drawn) return;
  gtk_snapshot_append_node(snapshot->gobj(), drawn.get());
  auto kept = Gtk::Snapshot::create();
  gtk_snapshot_append_node(kept->gobj(), drawn.get());
  // With the size given, the picture spans the whole area and not just the bounds of what was
  // drawn.
  const graphene_size_t size = GRAPHENE_SIZE_INIT(static_cast<float>(width), static_cast<float>(height));
  if (auto picture = Glib::wrap(gtk_snapshot_to_paintable(kept->gobj(), &size))) drawnAtRest(picture);
}
