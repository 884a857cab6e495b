/*
 * Registers the overview's CSS for a display, after the shared palvik style, and offers a helper
 * that hides a widget from assistive technology.
 */
#include "tabs/TabOverviewStyle.h"

#include "palvik/PalvikStyle.h"

namespace {
// The sheet uses the named colour talvo_dangerFill without defining it, so another sheet on the
// same display has to provide it. The class names must match those the overview's widgets add.
const char* css = R"css(
@keyframes talvo-tabs-fade-in { from { opacity: 0; } to { opacity: 1; } }
.talvo-tabs-overview { animation: talvo-tabs-fade-in 150ms ease-out; }
button.talvo-tabs-close-all { background-color: @talvo_dangerFill; background-image: none; color: white; border: none; box-shadow: none; }
.talvo-tabs-card { border-radius: 12px; box-shadow: 0 0 24px rgba(0, 0, 0, 0.24); }
.talvo-tabs-heading { font-size: 20px; font-weight: 600; }
.talvo-tabs-list { background: transparent; }
.talvo-tabs-row { padding: 0 16px; }
button.talvo-tabs-select { padding: 6px 0; background: none; box-shadow: none; border: none; }
.talvo-tabs-entry-icon { -gtk-icon-size: 20px; }
.talvo-tabs-entry-title { font-size: 15px; font-weight: 600; }
.talvo-tabs-entry-subtitle { font-size: 12px; }
button.talvo-tabs-close { min-width: 30px; min-height: 30px; padding: 0; }
.talvo-tabs-empty-title { font-size: 20px; font-weight: 700; }
.talvo-tabs-empty-description { font-size: 16px; line-height: 1.5; }
.talvo-tabs-alert { border-radius: 12px; padding: 20px; box-shadow: 0 4px 24px rgba(0, 0, 0, 0.3); }
.talvo-tabs-alert-title { font-weight: 600; }
)css";
}

void installTabOverviewStyle(const Glib::RefPtr<Gdk::Display>& display) {
  palvik::installStyle(display);
  palvik::installDisplayStyle("tab-overview", display, css);
}

void hideFromAccessibility(Gtk::Widget& widget) {
  // The states and values form a variadic list that ends at -1; without that end mark GTK would
  // read past the arguments.
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}
