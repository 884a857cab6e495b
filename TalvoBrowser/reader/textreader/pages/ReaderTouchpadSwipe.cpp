/*
 * Collects touchpad scroll steps into one translation and reports it like a drag. A begin resets
 * the state, each step adds to the total and reports it, and the end waits one main loop turn for
 * a release velocity before the final report with its predicted end. Mouse wheel events are left
 * to other handlers.
 */
#include "reader/textreader/pages/ReaderTouchpadSwipe.h"

#include "reader/textreader/pages/ReaderPageGestures.h"
#include "reader/textreader/pages/ReaderWheelPaging.h"

namespace reader {

namespace {

double unitScaleOf(Gtk::EventControllerScroll& controller) {
  return gtk_event_controller_scroll_get_unit(controller.gobj()) == GDK_SCROLL_UNIT_WHEEL
             ? ReaderTouchpadSwipe::pointsPerWheelUnit
             : 1.0;
}

} // namespace

ReaderTouchpadSwipe::ReaderTouchpadSwipe(Actions swipeActions) : actions(std::move(swipeActions)) {}

void ReaderTouchpadSwipe::attach(Gtk::Widget& widget) {
  auto scroll = Gtk::EventControllerScroll::create();
  // Without the kinetic flag GTK would not emit the decelerate signal.
  scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES | Gtk::EventControllerScroll::Flags::KINETIC);
  // A plain pointer, because a reference held by the controller's own handlers would keep it alive
  // forever.
  auto* controller = scroll.get();
  scroll->signal_scroll_begin().connect([this] { began(); });
  scroll->signal_scroll().connect(
      [this, controller](double dx, double dy) {
        // Returning false lets the event travel on to other handlers; true claims it for the
        // swipe.
        if (!active) return false;
        auto* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller->gobj()));
        if (isMouseWheelScroll(event, gtk_event_controller_scroll_get_unit(controller->gobj()))) return false;
        scrolled(dx, dy, unitScaleOf(*controller));
        return true;
      },
      false);
  scroll->signal_scroll_end().connect([this] {
    if (!active) return;
    // GTK reports the release velocity right after the end, when it has one.
    finishing = runtime::runAfter(std::chrono::milliseconds(0), [this] { finished(); });
  });
  scroll->signal_decelerate().connect(
      [this, controller](double vx, double vy) { decelerated(vx, vy, unitScaleOf(*controller)); });
  widget.add_controller(scroll);
}

void ReaderTouchpadSwipe::began() {
  active = true;
  translation = {};
  velocity = {};
  // An end still waiting from the previous swipe would otherwise finish this one at once.
  finishing.cancel();
}

void ReaderTouchpadSwipe::scrolled(double dx, double dy, double unitScale) {
  if (!active) return;
  // Scrolling right and down shows what follows: the page moves left and up.
  translation.width -= dx * unitScale;
  translation.height -= dy * unitScale;
  if (actions.changed) actions.changed(translation);
}

void ReaderTouchpadSwipe::decelerated(double velocityX, double velocityY, double unitScale) {
  // Negated like the translation, so both point the same way. A velocity of 500 at scale 1 becomes
  // -500 and moves the predicted end by 0.12 × -500 = -60.
  velocity = {-velocityX * unitScale, -velocityY * unitScale};
}

void ReaderTouchpadSwipe::finished() {
  if (!active) return;
  // Cleared before the report, so a second call does nothing until another swipe begins.
  active = false;
  finishing.cancel();
  if (actions.ended) actions.ended(translation, predictedTranslation(translation, velocity));
}

} // namespace reader
