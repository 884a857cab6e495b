/*
 * Follows a window's visible property and the state of its toplevel surface, and sends both
 * signals to one method, changed. That method remembers the last answer and runs the callback on
 * the step into the background, not on repeated signals while there. One window is followed at a
 * time: watch detaches from the previous one first, and the destructor detaches too, since the
 * handlers hold a plain pointer to this object.
 */
#include "reader/transfer/WindowBackgroundWatch.h"

WindowBackgroundWatch::WindowBackgroundWatch(std::function<void()> entered) : enteredBackground(std::move(entered)) {}

WindowBackgroundWatch::~WindowBackgroundWatch() { stop(); }

bool WindowBackgroundWatch::isBackground(GdkToplevelState state, bool windowVisible) {
  return !windowVisible || (state & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

void WindowBackgroundWatch::watch(Gtk::Widget& widget) {
  auto* root = dynamic_cast<Gtk::Window*>(widget.get_root());
  if (!root || root == window) return;
  stop();
  window = root;
  inBackground = false;
  visibility = window->property_visible().signal_changed().connect([this] { changed(); });
  if (auto surface = window->get_surface(); surface && GDK_IS_TOPLEVEL(surface->gobj())) {
    toplevel = runtime::GObjectRef<GdkToplevel>::retain(GDK_TOPLEVEL(surface->gobj()));
    toplevelHandler = g_signal_connect_swapped(toplevel.get(), "notify::state",
                                               G_CALLBACK(+[](WindowBackgroundWatch* self) { self->changed(); }), this);
  }
}

void WindowBackgroundWatch::stop() {
  visibility.reset();
  // The handler id is meaningful only together with its instance, so disconnecting comes before
  // the reference is released.
  if (toplevel && toplevelHandler) g_signal_handler_disconnect(toplevel.get(), toplevelHandler);
  toplevel.reset();
  toplevelHandler = 0;
  window = nullptr;
}

void WindowBackgroundWatch::changed() {
  const GdkToplevelState state = toplevel ? gdk_toplevel_get_state(toplevel.get()) : GdkToplevelState(0);
  const bool background = isBackground(state, window && window->get_visible());
  // Once on the way in; the callback may stop the watch.
  const bool entering = background && !inBackground;
  inBackground = background;
  if (entering && enteredBackground) enteredBackground();
}
