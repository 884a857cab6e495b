/*
 * Allocation, mapping and update all lead to refreshInsets, which compares the insets with latest
 * and queues a report only when they differ.
 */
#include "reader/layout/ReaderWindowSafeAreaReader.h"

namespace reader {

ReaderEdgeInsets ReaderEdgeInsets::directional(double top, double left, double bottom, double right, bool rightToLeft) {
  return rightToLeft ? ReaderEdgeInsets{top, right, bottom, left} : ReaderEdgeInsets{top, left, bottom, right};
}

ReaderWindowSafeAreaReader::ReaderWindowSafeAreaReader(Resolve resolve) : resolve(std::move(resolve)) {}

void ReaderWindowSafeAreaReader::update(Resolve next) {
  // With equal insets the new closure is called only by a report still waiting or after the next
  // mapping.
  resolve = std::move(next);
  refreshInsets();
}

void ReaderWindowSafeAreaReader::size_allocate_vfunc(int, int, int) { refreshInsets(); }

void ReaderWindowSafeAreaReader::on_map() {
  Gtk::Widget::on_map();
  latest.reset(); // moving to a window reports again
  refreshInsets();
}

void ReaderWindowSafeAreaReader::refreshInsets() {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(gobj()));
  if (!root) return;
  // A desktop window has no safe area.
  const auto insets = ReaderEdgeInsets::directional(0, 0, 0, 0, get_direction() == Gtk::TextDirection::RTL);
  if (latest == insets) return;
  latest = insets;
  // The root and latest are checked again because either may have changed while the callback
  // waited.
  pendingReport = runtime::runWhenIdle([this, root, insets] {
    if (gtk_widget_get_root(GTK_WIDGET(gobj())) != root || latest != insets) return;
    if (resolve) resolve(insets);
  });
}

} // namespace reader
