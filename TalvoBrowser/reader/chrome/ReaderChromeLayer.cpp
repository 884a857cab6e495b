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

} // namespace reader
