/*
 * Holds the CSS for the fullscreen controls and passes it to the shared style installer for a
 * given display. The rules apply through class names, so a widget gets its look, and the panel and
 * hint their entry animations, only by carrying the matching talvo-fs class. Renaming a class here
 * means renaming it where the widgets are built.
 */
#include "panels/fullscreen/FullscreenControlsStyle.h"

#include "palvik/PalvikStyle.h"

namespace {

// Sizes in pt, so they grow with the desktop's text scaling.
const char* css = R"css(
@keyframes talvo-fs-appear { from { opacity: 0; transform: scale(0.98); } to { opacity: 1; transform: none; } }
@keyframes talvo-fs-hint-in { from { opacity: 0; transform: translateY(24px); } to { opacity: 1; transform: none; } }
.talvo-fs-dim { background-color: rgba(0, 0, 0, 0.2); }
.talvo-fs-panel { background-color: rgb(18, 20, 25); border-radius: 24px;
  box-shadow: inset 0 0 0 1px rgba(255, 255, 255, 0.08), 0 8px 24px rgba(0, 0, 0, 0.38);
  animation: talvo-fs-appear 180ms ease-out; }
.talvo-fs-panel scrolledwindow, .talvo-fs-panel viewport { background: none; }
button.talvo-fs-entry, button.talvo-fs-hide { background: rgba(255, 255, 255, 0.05); background-image: none;
  border: none; box-shadow: none; border-radius: 14px; padding: 0 4px; min-width: 0; min-height: 0; color: white; }
button.talvo-fs-entry:hover, button.talvo-fs-hide:hover { background-color: rgba(255, 255, 255, 0.1); }
button.talvo-fs-entry.talvo-fs-marked { background-color: rgba(0, 122, 255, 0.18); color: rgb(131, 183, 255); }
.talvo-fs-entry-title, .talvo-fs-hide-title { font-size: 10.5pt; font-weight: 500; }
.talvo-fs-corner { font-size: 7.5pt; font-weight: 600; color: rgba(255, 255, 255, 0.75); margin: 6px; }
.talvo-fs-caption { font-size: 9pt; color: rgba(255, 255, 255, 0.65); }
button.talvo-fs-ball { background: none; border: none; box-shadow: none; padding: 0; min-width: 0; min-height: 0;
  outline: none; }
.talvo-fs-hint { background-color: rgba(0, 0, 0, 0.78); border-radius: 999px; min-height: 44px; padding: 0 18px;
  animation: talvo-fs-hint-in 160ms ease-out; }
.talvo-fs-hint label { color: white; font-size: 10.5pt; font-weight: 600; }
)css";

} // namespace

// The rules reach only widgets on the display passed in. The default argument is evaluated at each
// call, so a call without one uses the default display of that moment. The name passed along tells
// this sheet from others, such as the orientation picker's.
void installFullscreenControlsStyle(const Glib::RefPtr<Gdk::Display>& display) {
  palvik::installDisplayStyle("fullscreen-controls", display, css);
}
