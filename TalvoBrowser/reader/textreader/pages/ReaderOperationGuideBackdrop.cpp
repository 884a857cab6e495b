/*
 * Paints the guide's dimming and dividers from the widget's current size, and passes its
 * allocations on to a callback. The lines come from the same frame calculation the guide uses for
 * its labels, so a change of the layout constants moves both.
 */
#include "reader/textreader/pages/ReaderOperationGuideBackdrop.h"

#include <utility>

#include "reader/textreader/pages/ReaderOperationGuide.h"

namespace reader {

namespace {

using Layout = ReaderOperationGuideLayout;

graphene_rect_t grapheneRect(const ReaderRect& rect) {
  graphene_rect_t out;
  graphene_rect_init(&out, static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                     static_cast<float>(rect.height));
  return out;
}

} // namespace

// Naming the type here registers a GType of its own, which gtkmm needs to route the allocate and
// snapshot calls to the overrides below.
ReaderOperationGuideBackdrop::ReaderOperationGuideBackdrop(std::function<void(int, int)> resizedAction)
    : Glib::ObjectBase("ReaderOperationGuideBackdrop"), resized(std::move(resizedAction)) {
  set_hexpand(true);
  set_vexpand(true);
}

void ReaderOperationGuideBackdrop::size_allocate_vfunc(int width, int height, int) {
  if (resized) resized(width, height);
}

void ReaderOperationGuideBackdrop::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double width = get_width();
  const double height = get_height();
  const Gdk::RGBA dim(Layout::backdropRed / 255.0, Layout::backdropGreen / 255.0, Layout::backdropBlue / 255.0,
                      Layout::backdropOpacity);
  const auto whole = grapheneRect({0, 0, width, height});
  // The fill goes in first because later nodes are drawn over earlier ones.
  snapshot->append_color(dim, &whole);
  const auto f = Layout::frames({width, height});
  const Gdk::RGBA line(1, 1, 1, Layout::lineOpacity);
  for (const auto& divider : {f.leftLine, f.rightLine, f.menuBottomLine}) {
    const auto bounds = grapheneRect(divider);
    snapshot->append_color(line, &bounds);
  }
}

} // namespace reader
