#include "nembra/WebDateCalendar.h"

#include "runtime/GLibOwnership.h"

namespace nembra {

namespace {

bool holdsCalendar(GtkPopover* popover) {
  GtkWidget* child = gtk_popover_get_child(popover);
  return child && GTK_IS_CALENDAR(child);
}

void closeShownCalendar(GtkWidget* view) {
  for (GtkWidget* child = gtk_widget_get_first_child(view); child; child = gtk_widget_get_next_sibling(child))
    if (GTK_IS_POPOVER(child) && gtk_widget_get_visible(child) && holdsCalendar(GTK_POPOVER(child)))
      gtk_popover_popdown(GTK_POPOVER(child));
}

void daySelected(GtkCalendar* calendar, gpointer) {
  // The engine also sets the day as it fills the calendar, before showing it: only a shown calendar was picked from.
  GtkWidget* popover = gtk_widget_get_ancestor(GTK_WIDGET(calendar), GTK_TYPE_POPOVER);
  if (popover && gtk_widget_get_visible(popover)) gtk_popover_popdown(GTK_POPOVER(popover));
}

void popoverChildChanged(GtkPopover* popover, GParamSpec*, gpointer) {
  if (!holdsCalendar(popover)) return;
  // Not modal: the keys stay with the field, so typed digits go into the date.
  gtk_popover_set_autohide(popover, FALSE);
  g_signal_connect_after(gtk_popover_get_child(popover), "day-selected", G_CALLBACK(daySelected), nullptr);
}

void childrenChanged(GListModel* children, guint position, guint, guint added, gpointer) {
  for (guint index = position; index < position + added; ++index) {
    const auto child = runtime::GObjectRef<GObject>::adopt(G_OBJECT(g_list_model_get_item(children, index)));
    if (!GTK_IS_POPOVER(child.get())) continue;
    // The engine fills the popover after adding it: the calendar is known once it is its child.
    g_signal_connect(child.get(), "notify::child", G_CALLBACK(popoverChildChanged), nullptr);
    popoverChildChanged(GTK_POPOVER(child.get()), nullptr, nullptr);
  }
}

gboolean keyPressed(GtkEventControllerKey*, guint, guint, GdkModifierType, gpointer view) {
  closeShownCalendar(GTK_WIDGET(view));
  return FALSE;
}

void pagePressed(GtkGestureClick*, int, double, double, gpointer view) { closeShownCalendar(GTK_WIDGET(view)); }

void keysLeft(GtkEventControllerFocus*, gpointer view) { closeShownCalendar(GTK_WIDGET(view)); }

} // namespace

void handleDateCalendars(GtkWidget* view) {
  // The list of the view's children lives as long as the view.
  GListModel* children = gtk_widget_observe_children(view);
  g_signal_connect(children, "items-changed", G_CALLBACK(childrenChanged), nullptr);
  g_object_set_data_full(G_OBJECT(view), "talvo-date-calendar-children", children, g_object_unref);
  // Ahead of the page, which still gets the key or click: they only close the calendar.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), view);
  gtk_widget_add_controller(view, keys);
  GtkGesture* clicks = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(clicks), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(clicks), GTK_PHASE_CAPTURE);
  g_signal_connect(clicks, "pressed", G_CALLBACK(pagePressed), view);
  gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(clicks));
  // Not modal, it no longer closes by itself when the keys go elsewhere (the toolbar, another window).
  GtkEventController* focus = gtk_event_controller_focus_new();
  g_signal_connect(focus, "leave", G_CALLBACK(keysLeft), view);
  gtk_widget_add_controller(view, focus);
}

} // namespace nembra
