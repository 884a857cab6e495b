/*
 * Asks GTK itself: a null answer means the version suffices.
 */
#include "app/compat/GtkVersion.h"

#include <gtk/gtk.h>

namespace compat {

bool gtkAtLeast(unsigned major, unsigned minor, unsigned micro) {
  return gtk_check_version(major, minor, micro) == nullptr;
}

} // namespace compat
