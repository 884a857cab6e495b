#pragma once
// The download views' style sheet, installed once per display next to the
// palette (its colours are the palette's named colours).
#include <gtkmm.h>

namespace downloadviews {

void installStyle(const Glib::RefPtr<Gdk::Display>& display);

} // namespace downloadviews
