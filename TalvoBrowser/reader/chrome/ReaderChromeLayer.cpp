#include "reader/chrome/ReaderChromeLayer.h"

namespace reader {

ReaderChromeLayer::ReaderChromeLayer(Gtk::RevealerTransitionType transition) {
  set_transition_type(transition);
  set_transition_duration(chromeTransitionMilliseconds);
  set_hexpand(true);
  set_vexpand(true);
  set_reveal_child(false);
  set_can_target(false);
}

void ReaderChromeLayer::setShown(bool shown) {
  // A layer on its way out no longer takes clicks.
  set_can_target(shown);
  if (get_reveal_child() != shown) set_reveal_child(shown);
}

ReaderTapCatcher::ReaderTapCatcher(const char* name, std::function<void()> tapped) : action(std::move(tapped)) {
  set_name(name);
  set_hexpand(true);
  set_vexpand(true);
  set_draw_func([](const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height) {
    cairo->set_source_rgba(0, 0, 0, fillOpacity);
    cairo->rectangle(0, 0, width, height);
    cairo->fill();
  });
  auto click = Gtk::GestureClick::create();
  click->signal_pressed().connect([this](int presses, double, double) {
    if (presses == 1) runChromeAction(action);
  });
  add_controller(click);
}

} // namespace reader
