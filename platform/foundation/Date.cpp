/*
 * Reads the system clock, turning its microseconds into seconds since 1970.
 */
#include "foundation/Date.h"

#include <glib.h>

namespace foundation {

Date Date::now() { return Date(static_cast<double>(g_get_real_time()) / 1e6); }

} // namespace foundation
