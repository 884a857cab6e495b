#include "app/lists/GradualListModel.h"

namespace app {

namespace {
// GTK 4.8 makes rows for at most this many items around the scroll place.
constexpr guint keptRows = 200;
} // namespace

GradualListModel::GradualListModel(Glib::RefPtr<Gio::ListModel> items_, Pace pace_)
    : items(std::move(items_)), slice(Gtk::SliceListModel::create(items, 0, pace_.firstItems)), pace(pace_) {
  // Items added past the shown end come in at the same pace.
  itemsChanged = items->signal_items_changed().connect([this](guint, guint, guint) { growLater(); });
}

GradualListModel::~GradualListModel() {
  itemsChanged.reset();
  if (view && tick) view->remove_tick_callback(tick);
}

void GradualListModel::attach(Gtk::Widget& widget) {
  view = &widget;
  growLater();
}

void GradualListModel::growLater() {
  if (!view || tick || slice->get_size() >= items->get_n_items()) return;
  tick = view->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    // The first tick runs before the first frame's layout: growing then would
    // make twice the first rows before anything is on screen.
    if (!firstFrameSeen) {
      firstFrameSeen = true;
      return true;
    }
    // Past the rows GTK keeps made, more items cost no rows: the rest comes at once.
    const guint grown = slice->get_size() + pace.step;
    const guint size = grown > keptRows ? items->get_n_items() : std::min(grown, items->get_n_items());
    slice->set_size(size);
    if (size < items->get_n_items()) return true;
    tick = 0;
    return false;
  });
}

} // namespace app
