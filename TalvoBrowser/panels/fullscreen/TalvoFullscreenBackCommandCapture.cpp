/*
 * Turns key shortcuts and an edge drag into calls of one stored action, all through perform.
 * FullscreenEdgePan decides when a drag counts, and the gesture handlers answer by denying or
 * claiming the event sequence. The keys need the focus, so both mapping the widget and replacing
 * the action lead to requestFocus.
 */
#include "panels/fullscreen/TalvoFullscreenBackCommandCapture.h"

#include <sigc++/adaptors/track_obj.h>

#include <cmath>

#include "app/style/Accessibility.h"

void FullscreenEdgePan::began(double x) {
  tracking = startsOnEdge(x);
  fired = false;
}

bool FullscreenEdgePan::moved(double dx, double dy) {
  // Distance counts in any direction, so a vertical move of 4 fires too.
  if (!tracking || fired || std::hypot(dx, dy) < startDistance) return false;
  fired = true;
  return true;
}

TalvoFullscreenBackCommandCapture::TalvoFullscreenBackCommandCapture(std::function<void()> backAction)
    : Glib::ObjectBase("TalvoFullscreenBackCommandCapture"), action(std::move(backAction)) {
  set_name("fullscreen.backCommandCapture");
  set_focusable(true);
  set_hexpand(true);
  set_vexpand(true);
  setAccessibleHidden(*this, true);

  auto keys = Gtk::ShortcutController::create();
  auto back = Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
    perform();
    return true;
  });
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape), back));
  keys->add_shortcut(
      Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_bracketleft, Gdk::ModifierType::CONTROL_MASK), back));
  add_controller(keys);

  pan = Gtk::GestureDrag::create();
  pan->signal_drag_begin().connect([this](double x, double) {
    panState.began(x);
    // Denying a drag that began off the strip leaves its sequence to other gestures.
    if (!panState.tracking) pan->set_state(Gtk::EventSequenceState::DENIED);
  });
  pan->signal_drag_update().connect([this](double dx, double dy) {
    if (!panState.moved(dx, dy)) return;
    // Claiming takes the sequence away from competing gestures, so the drag does not also act
    // elsewhere.
    pan->set_state(Gtk::EventSequenceState::CLAIMED);
    perform();
  });
  add_controller(pan);

  signal_map().connect([this] { requestFocus(); });
}

TalvoFullscreenBackCommandCapture::~TalvoFullscreenBackCommandCapture() = default;

void TalvoFullscreenBackCommandCapture::setAction(std::function<void()> backAction) {
  action = std::move(backAction);
  requestFocus();
}

void TalvoFullscreenBackCommandCapture::perform() {
  // Calling an empty std::function would throw.
  if (action) action();
}

bool TalvoFullscreenBackCommandCapture::contains_vfunc(double x, double) const {
  return FullscreenEdgePan::startsOnEdge(x);
}

void TalvoFullscreenBackCommandCapture::requestFocus() {
  // Only once shown, only when the focus is elsewhere, and only one request at a time.
  if (!get_mapped() || is_focus() || focusRequest.isConnected()) return;
  // The state can change before the idle callback runs, so it checks again. track_obj drops the
  // callback if the widget is destroyed first, and returning false ends it after one run, which
  // allows a later request.
  focusRequest = Glib::signal_idle().connect(sigc::track_obj(
      [this] {
        if (get_mapped() && !is_focus()) grab_focus();
        return false;
      },
      *this));
}
