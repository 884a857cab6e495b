/*
 * Fills its area with a barely visible colour and runs a replaceable action when pressed.
 */
#include "reader/chrome/ReaderTapCatcher.h"

#include "reader/chrome/ReaderChromeLayer.h"

namespace reader {

ReaderTapCatcher::ReaderTapCatcher(const char* name, std::function<void()> tapped)
    : Glib::ObjectBase("ReaderTapCatcher"), action(std::move(tapped)) {
  set_name(name);
  set_hexpand(true);
  set_vexpand(true);
  auto click = Gtk::GestureClick::create();
  // The second press of a double click arrives with presses == 2 and is ignored, so the action
  // runs once.
  click->signal_pressed().connect([this](int presses, double, double) {
    if (presses == 1) runChromeAction(action);
  });
  add_controller(click);
}

void ReaderTapCatcher::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  snapshot->append_color(Gdk::RGBA(0, 0, 0, fillOpacity), Gdk::Rectangle(0, 0, get_width(), get_height()));
}

} // namespace reader
