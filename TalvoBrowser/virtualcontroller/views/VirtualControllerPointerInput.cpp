/*
 * Turns GDK button, motion and touch events into pointer events for one callback per widget.
 * attachPointerInput hangs a legacy controller on the widget; each event then goes through
 * pointerEvent, which picks the phase, and eventPoint, which moves the position into the widget's
 * coordinates. An event that is filtered out or can't be placed returns false, so GTK goes on
 * propagating it.
 */
#include "virtualcontroller/views/VirtualControllerPointerInput.h"

namespace {

constexpr guint primaryButton = GDK_BUTTON_PRIMARY;
constexpr guint secondaryButton = GDK_BUTTON_SECONDARY;

// GDK gives positions relative to the surface, whose origin can differ from that of the native
// widget. With a surface x of 120 and a transform of 20, the native widget's x is 100, and pointIn
// takes it from there. The result is nullopt for an event without a position or a widget that is
// in no native.
std::optional<graphene_point_t> eventPoint(Gtk::Widget& widget, GdkEvent* event) {
  double x = 0, y = 0;
  if (!gdk_event_get_position(event, &x, &y)) return std::nullopt;
  auto* native = widget.get_native();
  if (!native) return std::nullopt;
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native->gobj(), &surfaceX, &surfaceY);
  Gtk::Widget* nativeWidget = Glib::wrap(GTK_WIDGET(native->gobj()));
  return pointIn(*nativeWidget, widget, x - surfaceX, y - surfaceY);
}

} // namespace

std::optional<graphene_point_t> pointIn(Gtk::Widget& from, Gtk::Widget& to, double x, double y) {
  const graphene_point_t point{static_cast<float>(x), static_cast<float>(y)};
  graphene_point_t result{};
  if (!gtk_widget_compute_point(from.gobj(), to.gobj(), &point, &result)) return std::nullopt;
  return result;
}

namespace {

struct PointerHandler {
  Gtk::Widget* widget;
  std::function<bool(const VirtualControllerPointerEvent&)> handle;
};

gboolean pointerEvent(GtkEventControllerLegacy*, GdkEvent* event, PointerHandler* handler) {
  VirtualControllerPointerEvent pointer;
  switch (gdk_event_get_event_type(event)) {
  case GDK_BUTTON_PRESS: {
    const guint button = gdk_button_event_get_button(event);
    if (button != primaryButton && button != secondaryButton) return false;
    pointer.phase = VirtualControllerPointerPhase::began;
    pointer.secondary = button == secondaryButton;
    break;
  }
  case GDK_MOTION_NOTIFY:
    // Hover motion is dropped. Together with the release filter below, a secondary press on its
    // own gives a began with no moved or ended after it.
    if (!(gdk_event_get_modifier_state(event) & GDK_BUTTON1_MASK)) return false;
    pointer.phase = VirtualControllerPointerPhase::moved;
    break;
  case GDK_BUTTON_RELEASE:
    if (gdk_button_event_get_button(event) != primaryButton) return false;
    pointer.phase = VirtualControllerPointerPhase::ended;
    break;
  case GDK_TOUCH_BEGIN:
    pointer.phase = VirtualControllerPointerPhase::began;
    break;
  case GDK_TOUCH_UPDATE:
    pointer.phase = VirtualControllerPointerPhase::moved;
    break;
  case GDK_TOUCH_END:
    pointer.phase = VirtualControllerPointerPhase::ended;
    break;
  case GDK_TOUCH_CANCEL:
    pointer.phase = VirtualControllerPointerPhase::cancelled;
    break;
  default:
    return false;
  }
  // The sequence pointer serves only as an identity and is not dereferenced; mouse events have
  // none, which gives 0.
  pointer.sequence = reinterpret_cast<VirtualControllerSequence>(gdk_event_get_event_sequence(event));
  const auto point = eventPoint(*handler->widget, event);
  if (!point) return false;
  pointer.x = point->x;
  pointer.y = point->y;
  return handler->handle(pointer);
}

} // namespace

void attachPointerInput(Gtk::Widget& widget, std::function<bool(const VirtualControllerPointerEvent&)> handle) {
  // gtkmm 4.8 does not wrap the legacy controller: the only one that sees every touch sequence.
  GtkEventController* controller = gtk_event_controller_legacy_new();
  // The signal's closure owns the handler and deletes it when the controller goes. The widget
  // takes over the controller's reference, so nothing is unreferenced here.
  auto* handler = new PointerHandler{&widget, std::move(handle)};
  g_signal_connect_data(controller, "event", G_CALLBACK(pointerEvent), handler,
                        +[](gpointer data, GClosure*) { delete static_cast<PointerHandler*>(data); },
                        GConnectFlags(0));
  gtk_widget_add_controller(widget.gobj(), controller);
}
