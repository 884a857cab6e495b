#include "reader/layout/ReaderWindowSafeAreaReader.h"

namespace reader {

ReaderEdgeInsets ReaderEdgeInsets::directional(double top, double left, double bottom, double right, bool rightToLeft) {
  return rightToLeft ? ReaderEdgeInsets{top, right, bottom, left} : ReaderEdgeInsets{top, left, bottom, right};
}

ReaderWindowSafeAreaReader::ReaderWindowSafeAreaReader(Resolve resolve) : resolve(std::move(resolve)) {
  set_can_target(false);
  set_focusable(false);
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

void ReaderWindowSafeAreaReader::update(Resolve next) {
  resolve = std::move(next);
  refreshInsets();
}

void ReaderWindowSafeAreaReader::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                               int& naturalBaseline) const {
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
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
  pendingReport = runtime::runWhenIdle([this, root, insets] {
    if (gtk_widget_get_root(GTK_WIDGET(gobj())) != root || latest != insets) return;
    if (resolve) resolve(insets);
  });
}

} // namespace reader
