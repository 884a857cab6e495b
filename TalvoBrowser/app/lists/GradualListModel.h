#pragma once
// Hands a long list to a list view a few items per frame. GTK 4.8's list
// views make a row for up to 200 items around the scroll place at once,
// however few are in view, so a rich row times 200 stalls the first frame.
// Shown through this model, the first frame makes only the first rows; each
// later frame of the view adds a step more, until the list is whole.
#include <gtkmm.h>

#include "runtime/ScopedConnection.h"

namespace app {

class GradualListModel {
public:
  struct Pace {
    // Items the first frame shows; enough to fill a tall window.
    guint firstItems = 12;
    // Items each later frame adds.
    guint step = 12;
  };

  GradualListModel(Glib::RefPtr<Gio::ListModel> items, Pace pace);
  ~GradualListModel();
  GradualListModel(const GradualListModel&) = delete;
  GradualListModel& operator=(const GradualListModel&) = delete;

  // The model the view shows; starts growing once `view` draws frames.
  Glib::RefPtr<Gio::ListModel> shown() const { return slice; }
  void attach(Gtk::Widget& view);

private:
  void growLater();

  Glib::RefPtr<Gio::ListModel> items;
  Glib::RefPtr<Gtk::SliceListModel> slice;
  Pace pace;
  Gtk::Widget* view = nullptr;
  guint tick = 0;
  bool firstFrameSeen = false;
  runtime::ScopedConnection itemsChanged;
};

} // namespace app
