#include "web/auth/ModalFocus.h"

#include <gtk/gtk.h>

namespace {

using FocusFunction = gboolean (*)(GtkWidget*, GtkDirectionType);
FocusFunction parentFocus = nullptr;

gboolean wrappingFocus(GtkWidget* widget, GtkDirectionType direction) {
  if (parentFocus(widget, direction)) return TRUE;
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  // With no focus inside, the next move starts again from the first (or last) child.
  if (GtkRoot* root = gtk_widget_get_root(widget)) gtk_root_set_focus(root, nullptr);
  return parentFocus(widget, direction);
}

void classInit(void* gClass, void*) {
  auto* parent = GTK_WIDGET_CLASS(g_type_class_peek_parent(gClass));
  parentFocus = parent->focus;
  GTK_WIDGET_CLASS(gClass)->focus = wrappingFocus;
}

} // namespace

ModalFocus::ModalFocus() : Glib::ExtraClassInit(classInit) {}
