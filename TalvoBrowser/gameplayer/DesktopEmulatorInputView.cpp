#include "gameplayer/DesktopEmulatorInputView.h"

namespace gameplayer {

namespace {

const auto blockingModifiers = Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                               Gdk::ModifierType::SUPER_MASK | Gdk::ModifierType::META_MASK;

} // namespace

DesktopEmulatorInputView::DesktopEmulatorInputView(DesktopEmulatorInputCallbacks given,
                                                   std::function<const GamepadList&()> gamepads)
    : callbacks(std::move(given)), state_({.input =
                                               [this](std::uint32_t mask) {
                                                 if (callbacks.onInput) callbacks.onInput(mask);
                                               },
                                           .togglePause =
                                               [this] {
                                                 if (callbacks.onTogglePause) callbacks.onTogglePause();
                                               }}) {
  set_name("emulator.desktopInput");
  set_hexpand(true);
  set_vexpand(true);
  set_focusable(true);
  // Nothing to read out: the game picture carries the description.
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  state_.setGamepads(std::move(gamepads));

  keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(sigc::mem_fun(*this, &DesktopEmulatorInputView::keyPressed), false);
  keys->signal_key_released().connect(sigc::mem_fun(*this, &DesktopEmulatorInputView::keyReleased));
  add_controller(keys);
  focus = Gtk::EventControllerFocus::create();
  // The controller's own flag: the widget's focus flag is not yet set while "enter" runs.
  focusConnection = focus->property_contains_focus().signal_changed().connect([this] { followFocus(); });
  add_controller(focus);
  // A click on the game takes the keys back.
  click = Gtk::GestureClick::create();
  click->signal_pressed().connect([this](int, double, double) { activateIfPossible(); });
  add_controller(click);
}

DesktopEmulatorInputView::~DesktopEmulatorInputView() {
  // GTK still reports focus changes while it takes the widget apart.
  focusConnection.reset();
  windowActive.reset();
  takeKeysSoon.cancel();
  focusReport.cancel();
  if (tickID) remove_tick_callback(tickID);
  state_.resetState();
  callbacks = {};
}

void DesktopEmulatorInputView::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                             int& naturalBaseline) const {
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

void DesktopEmulatorInputView::on_map() {
  Gtk::Widget::on_map();
  state_.resetState();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) {
    windowActive = window->property_is_active().signal_changed().connect([this] {
      followFocus();
      activateIfPossible();
    });
  }
  // Gamepads have no events of their own here: they are read once per frame.
  tickID = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    state_.poll();
    return true;
  });
  // The keys are the game's from the moment it shows, loaded or not: left where
  // they were, a Space or Return pressed while the core loads would press
  // whichever bar button the window gave them to (Close, first in line).
  if (!has_focus()) grab_focus();
  followFocus();
}

void DesktopEmulatorInputView::on_unmap() {
  if (tickID) remove_tick_callback(tickID);
  tickID = 0;
  windowActive.reset();
  Gtk::Widget::on_unmap();
  followFocus();
}

bool DesktopEmulatorInputView::windowIsActive() const {
  const auto* window = dynamic_cast<const Gtk::Window*>(get_root());
  return window && get_mapped() && window->is_active();
}

void DesktopEmulatorInputView::followFocus() {
  state_.setFocused(windowIsActive() && focus->contains_focus());
  reportFocus();
}

void DesktopEmulatorInputView::reportFocus() {
  const bool focused = windowIsActive();
  if (reportedFocus == focused) return;
  reportedFocus = focused;
  // After the event that changed it, and only while the view is there. At default priority: an idle
  // callback waits behind every redraw, and the loading spinner redraws until the game runs, which it
  // does only once it has heard of the focus.
  focusReport = runtime::runAfter(std::chrono::milliseconds(0), [this, focused] {
    if (callbacks.onWindowFocus) callbacks.onWindowFocus(focused);
  });
}

void DesktopEmulatorInputView::activateIfPossible() {
  if (state_.isAvailable() && windowIsActive() && !has_focus()) grab_focus();
}

void DesktopEmulatorInputView::configure(bool isAvailable, bool isPlaying, std::int64_t reset) {
  state_.configure(isAvailable, isPlaying, reset);
  const bool becameAvailable = isAvailable && !wasAvailable;
  wasAvailable = isAvailable;
  // Not at idle priority: a running game's frames would starve it.
  if (becameAvailable) takeKeysSoon = runtime::runAfter(std::chrono::milliseconds(0), [this] { activateIfPossible(); });
}

bool DesktopEmulatorInputView::keyPressed(guint, guint keycode, Gdk::ModifierType modifiers) {
  const bool blocking = (modifiers & blockingModifiers) != Gdk::ModifierType{};
  return state_.keyPressed(keycode, blocking) == DesktopEmulatorInputState::KeyResult::consumed;
}

void DesktopEmulatorInputView::keyReleased(guint, guint keycode, Gdk::ModifierType) { state_.keyReleased(keycode); }

} // namespace gameplayer
