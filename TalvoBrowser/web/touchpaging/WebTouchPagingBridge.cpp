/*
 * Turns primary presses on a page view into paging. A press that begins in a paging region is
 * claimed and starts the hold timer; from there it ends as a release, which pages, as a hold,
 * which asks for the context menu and may jump, or as a move or cancel. The press object tracks
 * that state, while this class owns the timer, the gesture and the hint overlay.
 */
#include "web/touchpaging/WebTouchPagingBridge.h"

#include <chrono>

namespace {

constexpr auto holdDelay = std::chrono::milliseconds(static_cast<int>(WebTouchPagingPress::holdSeconds * 1000));
// GTK's own default, for a display without settings.
constexpr int fallbackDragThreshold = 8;

// Asked on each move, so a changed desktop setting applies at once.
double dragThreshold(Gtk::Widget& widget) {
  int threshold = fallbackDragThreshold;
  if (GtkSettings* settings = gtk_widget_get_settings(widget.gobj()))
    g_object_get(settings, "gtk-dnd-drag-threshold", &threshold, nullptr);
  return threshold;
}

} // namespace

WebTouchPagingBridge::WebTouchPagingBridge(Gtk::Overlay& pageView, WebTouchPagingMode mode,
                                           WebTouchPagingActions pagingActions, std::function<bool()> accepts)
    : view(pageView), currentMode(mode), actions(std::move(pagingActions)), acceptsPress(std::move(accepts)),
      hint(mode) {
  hint.set_visible(false);
  view.add_overlay(hint);

  gesture = Gtk::GestureDrag::create();
  gesture->set_button(GDK_BUTTON_PRIMARY);
  gesture->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // Denying leaves the press to the page; since the gesture runs in the capture phase, it decides
  // before the page sees the press.
  gesture->signal_drag_begin().connect([this](double x, double y) {
    gesture->set_state(pressBegan(x, y) ? Gtk::EventSequenceState::CLAIMED : Gtk::EventSequenceState::DENIED);
  });
  gesture->signal_drag_update().connect([this](double dx, double dy) { pressMoved(dx, dy); });
  gesture->signal_drag_end().connect([this](double, double) { pressEnded(); });
  gesture->signal_cancel().connect([this](Gdk::EventSequence*) { pressCancelled(); });
  view.add_controller(gesture);
}

// The gesture's handlers and the timer hold a bare this, so both must go before the members do.
// The page view has to outlive the bridge.
WebTouchPagingBridge::~WebTouchPagingBridge() {
  lifetime.end();
  holdTimer = {};
  view.remove_controller(gesture);
  view.remove_overlay(hint);
}

void WebTouchPagingBridge::update(WebTouchPagingMode mode, WebTouchPagingActions next) {
  currentMode = mode;
  hint.setMode(mode);
  actions = std::move(next);
}

void WebTouchPagingBridge::setHintShown(bool shown) { hint.set_visible(shown); }

// With no acceptsPress, every press is considered. A refused one still goes to press.begin, with
// no direction.
bool WebTouchPagingBridge::pressBegan(double x, double y) {
  holdTimer = {};
  std::optional<WebTouchPagingDirection> direction;
  if (!acceptsPress || acceptsPress())
    direction = webTouchPagingDirection(currentMode, view.get_width(), view.get_height(), x, y);
  if (!press.begin(direction, x, y)) return false;
  holdTimer = runtime::runAfter(holdDelay, [this] { pressHeld(); });
  return true;
}

void WebTouchPagingBridge::pressMoved(double dx, double dy) {
  press.move(dx, dy, dragThreshold(view));
  // Once movement has settled the press, the hold must not fire any more.
  if (!press.isPending()) holdTimer = {};
}

void WebTouchPagingBridge::pressEnded() {
  holdTimer = {};
  const auto direction = press.release();
  if (!direction) return;
  // Looked up at release, so actions swapped by update() during the press are the ones that run.
  const auto& action = *direction == WebTouchPagingDirection::pageUp ? actions.pageUp : actions.pageDown;
  if (action) action();
}

void WebTouchPagingBridge::pressCancelled() {
  holdTimer = {};
  press.cancel();
}

void WebTouchPagingBridge::pressHeld() {
  holdTimer = {};
  if (const auto held = press.holdElapsed()) longPress(*held);
}

// Offers the press to the context menu first and jumps only if none was shown: held in a page-up
// region, it goes to the top. The answer may come late, so the token is checked before any member
// is read, and mode and actions are those current at that time. In ebook mode a hold never jumps.
void WebTouchPagingBridge::longPress(const WebTouchPagingLongPress& held) {
  auto afterMenu = [this, alive = lifetime.weak(), direction = held.direction](bool shown) {
    // Gone with its page, or the menu took the press.
    if (!alive.isAlive() || shown || currentMode == WebTouchPagingMode::ebook) return;
    const auto& jump = direction == WebTouchPagingDirection::pageUp ? actions.jumpToTop : actions.jumpToBottom;
    if (jump) jump();
  };
  if (actions.requestContextMenu)
    actions.requestContextMenu(held.x, held.y, std::move(afterMenu));
  else
    afterMenu(false);
}
