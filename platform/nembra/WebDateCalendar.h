#pragma once
// The calendar the engine opens under a date field, as a popover of the page
// view. Left as the engine makes it, the calendar takes the keys, so digits
// typed into the field change the calendar instead, and it stays open after a
// day is picked. Once handled, the keys stay with the field, and the calendar
// closes when a day is picked, a key is pressed, the page is clicked or the
// keys leave the page.
#include <gtk/gtk.h>

namespace nembra {

// For the life of the view: what it needs goes with the view.
void handleDateCalendars(GtkWidget* pageView);

} // namespace nembra
