#pragma once
// Tells a page tap from everything else a pointer does on page text: a click
// with Shift, Control, Alt or Super held, a click on a control or a link, a
// click into text holding a selection (it clears the selection), a drag that
// selects text, and the clicks of a double or triple click. A single click
// counts only once the double-click time has passed without another.
#include <gdk/gdk.h>

#include <chrono>
#include <functional>
#include <optional>

#include "app/compat/GestureClock.h"
#include "reader/layout/ReaderGeometryTypes.h"
#include "runtime/MainLoop.h"

typedef struct _GtkWidget GtkWidget;

namespace reader {

struct ReaderDesktopClickGuard {
  // Shift, Control, Alt and Super (Caps Lock and the rest do not matter).
  static bool refusesModifiers(GdkModifierType state);
  // Whether a widget between `picked` and `page` (both included) is a control.
  static bool landsOnControl(GtkWidget* picked, GtkWidget* page);
};

class ReaderPageTapRecognizer {
public:
  struct Timing {
    std::chrono::milliseconds doubleClickTime{400};
    double doubleClickDistance = 5;
    double dragThreshold = 8;
    // GTK's settings of the display (the defaults above when there is none).
    static Timing fromSettings();
  };
  struct Press {
    ReaderPoint location;
    GdkModifierType modifiers = GdkModifierType(0);
    bool onControl = false;
    bool onLink = false;
    bool textHasSelection = false;
  };

  ReaderPageTapRecognizer(std::function<void(ReaderPoint)> tapped, GestureClock clock = GestureClock::system(),
                          Timing timing = Timing::fromSettings());

  void pressed(const Press& press);
  void released(ReaderPoint location, bool textHasSelection);
  // The pointer went elsewhere (a grab, the widget going): no tap.
  void cancel();
  bool hasPendingTap() const { return pending.has_value(); }

private:
  std::function<void(ReaderPoint)> tapped;
  GestureClock clock;
  Timing timing;
  std::optional<Press> candidate;
  std::optional<ReaderPoint> pending;
  runtime::SourceHandle pendingTimer;
  std::optional<ReaderPoint> lastPressLocation;
  double lastPressTime = -1e9;
  // Bumped on every press and cancel: a timer of an older one does nothing.
  unsigned generation = 0;
};

} // namespace reader
