/*
 * Follows a pointer press through to a confirmed tap. A press that passes the guards becomes the
 * candidate, its release turns that into a pending tap, and a timer or a later press elsewhere
 * reports it. A repeated press or a cancel drops the pending tap instead. Locations and thresholds
 * share one coordinate space, and the clock counts in seconds.
 */
#include "reader/textreader/pages/ReaderPageTapRecognizer.h"

#include <gtk/gtk.h>

#include <cmath>

namespace reader {

namespace {

constexpr auto refusedModifiers =
    GdkModifierType(GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK | GDK_META_MASK);

double distance(ReaderPoint a, ReaderPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

bool ReaderDesktopClickGuard::refusesModifiers(GdkModifierType state) { return (state & refusedModifiers) != 0; }

bool ReaderDesktopClickGuard::landsOnControl(GtkWidget* picked, GtkWidget* page) {
  // The page itself is tested before the walk stops there; a null widget gives false.
  for (GtkWidget* widget = picked; widget; widget = gtk_widget_get_parent(widget)) {
    if (GTK_IS_BUTTON(widget) || GTK_IS_SWITCH(widget) || GTK_IS_RANGE(widget) || GTK_IS_CHECK_BUTTON(widget) ||
        GTK_IS_ENTRY(widget) || GTK_IS_MENU_BUTTON(widget) || GTK_IS_LINK_BUTTON(widget))
      return true;
    if (widget == page) break;
  }
  return false;
}

ReaderPageTapRecognizer::Timing ReaderPageTapRecognizer::Timing::fromSettings() {
  Timing timing;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    int time = 0;
    int doubleDistance = 0;
    int threshold = 0;
    g_object_get(settings, "gtk-double-click-time", &time, "gtk-double-click-distance", &doubleDistance,
                 "gtk-dnd-drag-threshold", &threshold, nullptr);
    // Zero or negative settings leave the defaults in place.
    if (time > 0) timing.doubleClickTime = std::chrono::milliseconds(time);
    if (doubleDistance > 0) timing.doubleClickDistance = doubleDistance;
    if (threshold > 0) timing.dragThreshold = threshold;
  }
  return timing;
}

ReaderPageTapRecognizer::ReaderPageTapRecognizer(std::function<void(ReaderPoint)> tapped, GestureClock clock,
                                                 Timing timing)
    : tapped(std::move(tapped)), clock(std::move(clock)), timing(timing) {}

void ReaderPageTapRecognizer::pressed(const Press& press) {
  // A modified click reaches neither the tap nor the double-click count.
  if (ReaderDesktopClickGuard::refusesModifiers(press.modifiers)) {
    candidate.reset();
    return;
  }
  const double now = clock.now();
  // Each press is compared with the one before it, not with the first of the run. At 400 ms,
  // presses at 0, 0.3 and 0.6 s form one run, so the third is refused too.
  const bool repeats = lastPressLocation && now - lastPressTime <= timing.doubleClickTime.count() / 1000.0 &&
                       distance(*lastPressLocation, press.location) <= timing.doubleClickDistance;
  // A click elsewhere is no double click: the waiting tap counts at once.
  if (!repeats && pending) {
    // Copied and cleared before the callback runs, so a callback that looks at the recognizer
    // finds no tap waiting.
    const auto at = *pending;
    pending.reset();
    pendingTimer.cancel();
    ++generation;
    if (tapped) tapped(at);
  }
  ++generation;
  // Recorded before the control and link checks below, so a refused click still counts as the
  // first of a double click.
  lastPressLocation = press.location;
  lastPressTime = now;
  if (repeats) {
    // The second (or third) click of a run: no tap for any of them.
    pending.reset();
    pendingTimer.cancel();
    candidate.reset();
    return;
  }
  if (press.onControl || press.onLink || press.textHasSelection) {
    candidate.reset();
    return;
  }
  candidate = press;
}

void ReaderPageTapRecognizer::released(ReaderPoint location, bool textHasSelection) {
  if (!candidate) return;
  const auto press = *candidate;
  candidate.reset();
  // A drag that selected text, or moved the pointer away, is no tap.
  if (textHasSelection || distance(press.location, location) > timing.dragThreshold) return;
  // The tap is reported where the press landed, even if the pointer drifted within the threshold.
  pending = press.location;
  const unsigned current = generation;
  // The wait starts at the release, while a repeat is measured from the press. Pressed at 0 s and
  // released at 0.1 s, the tap is due at 0.5 s; another press at 0.45 s is no repeat and reports
  // it early.
  pendingTimer = clock.after(timing.doubleClickTime, [this, current] {
    if (current != generation || !pending) return;
    const auto at = *pending;
    pending.reset();
    if (tapped) tapped(at);
  });
}

void ReaderPageTapRecognizer::cancel() {
  ++generation;
  candidate.reset();
  pending.reset();
  pendingTimer.cancel();
}

} // namespace reader
