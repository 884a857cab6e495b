/*
 * Shows a floating ball, a menu of six browser actions and a short hint over a page, and turns
 * presses, drags and the back command into changes of one shared state object, controls. Each
 * handler changes that state first and then calls refresh(), which derives the visibility of the
 * child layers from it and queues an allocation. size_allocate_vfunc() then places the visible
 * layers by hand, since the widget has no layout manager. A chosen action leaves through the
 * owner's run(), after the menu has closed.
 */
#include "panels/fullscreen/TalvoFullscreenControls.h"

#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <cmath>

#include "app/compat/TextSize.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/Tooltip.h"
#include "panels/fullscreen/FullscreenControlsStyle.h"
#include "sitesettings/H5SpeedSetting.h"

namespace {

constexpr int panelInset = 14;
constexpr int gridSpacing = 8;
constexpr int minimumColumnWidth = 10;
constexpr int hintSideInset = 20;
constexpr int hintBottomInset = 24;
constexpr auto hintDuration =
    std::chrono::milliseconds(static_cast<int>(FullscreenControlsState::restoreHintDuration * 1000));
constexpr int normalSpeed = 100;

struct EntryLook {
  const char* titleKey;
  TalvoIconAsset icon;
  const char* name;
};

// The switch has no default, so a compiler can warn when a new enumerator lacks a case. The return
// after it covers values outside the enumerators. titleKey is looked up in the app language, while
// name becomes the widget's name and is not translated.
EntryLook lookOf(FullscreenMenuEntry entry) {
  switch (entry) {
  case FullscreenMenuEntry::exit: return {"fullscreen.exit", TalvoIconAsset::exitFullscreen, "fullscreen.exit"};
  case FullscreenMenuEntry::home: return {"fullscreen.home", TalvoIconAsset::home, "fullscreen.home"};
  case FullscreenMenuEntry::back: return {"fullscreen.back", TalvoIconAsset::back, "fullscreen.back"};
  case FullscreenMenuEntry::refresh: return {"fullscreen.refresh", TalvoIconAsset::refresh, "fullscreen.refresh"};
  case FullscreenMenuEntry::downloads:
    return {"fullscreen.downloads", TalvoIconAsset::download, "fullscreen.downloads"};
  case FullscreenMenuEntry::acceleration:
    return {"menu.acceleration", TalvoIconAsset::accelerate, "fullscreen.acceleration"};
  }
  return {"", TalvoIconAsset::close, ""};
}

// The ball's face: three discs on each other over a soft shadow.
class BallFace : public Gtk::Widget {
public:
  BallFace() : Glib::ObjectBase("TalvoFullscreenBallFace") {
    set_size_request(static_cast<int>(FullscreenControlsState::ballDiameter),
                     static_cast<int>(FullscreenControlsState::ballDiameter));
    // Presses pass through the face to the button that holds it.
    set_can_target(false);
  }

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    // The shorter side keeps the outer disc round and inside the widget when the allocation is not
    // square.
    const float side = static_cast<float>(std::min(get_width(), get_height()));
    const float cx = get_width() / 2.0f, cy = get_height() / 2.0f;
    // A square clipped with a corner radius of half its side comes out as a circle: diameter 34
    // gives radius 17. Each push needs its pop, or the clip would stay on the snapshot for what is
    // drawn next.
    auto disc = [&](float diameter, GdkRGBA colour) {
      GskRoundedRect round;
      const graphene_rect_t box = GRAPHENE_RECT_INIT(cx - diameter / 2, cy - diameter / 2, diameter, diameter);
      gsk_rounded_rect_init_from_rect(&round, &box, diameter / 2);
      gtk_snapshot_push_rounded_clip(snapshot->gobj(), &round);
      gtk_snapshot_append_color(snapshot->gobj(), &colour, &box);
      gtk_snapshot_pop(snapshot->gobj());
    };
    GskRoundedRect outer;
    const graphene_rect_t outerBox = GRAPHENE_RECT_INIT(cx - side / 2, cy - side / 2, side, side);
    gsk_rounded_rect_init_from_rect(&outer, &outerBox, side / 2);
    const GdkRGBA shadow{0, 0, 0, 0.34f};
    // An outset shadow is painted only outside its outline, so it does not darken the translucent
    // disc drawn next. It lies 4 lower than the ball, with a blur of 10.
    gtk_snapshot_append_outset_shadow(snapshot->gobj(), &outer, &shadow, 0, 4, 0, 10);
    disc(side, GdkRGBA{14 / 255.0f, 15 / 255.0f, 18 / 255.0f, 0.42f});
    disc(34, GdkRGBA{1, 1, 1, 0.32f});
    disc(22, GdkRGBA{1, 1, 1, 0.92f});
  }
};

// Takes the point in the coordinates of the widget's parent, which is what the drag on the
// controls delivers. The right and bottom edges are outside: a box at 100 with width 50 holds 100
// up to, but not including, 150. A hidden widget holds no point.
bool inside(const Gtk::Widget& widget, double x, double y) {
  if (!widget.get_visible()) return false;
  const auto box = widget.get_allocation();
  return x >= box.get_x() && x < box.get_x() + box.get_width() && y >= box.get_y() &&
         y < box.get_y() + box.get_height();
}

} // namespace

// build() must come first, because applyTexts() and applyInputs() go through the entry pointers
// that it fills. refresh() then sets the first visibility of the layers. The text scale is read
// here once and used for each later size.
TalvoFullscreenControls::TalvoFullscreenControls(TalvoFullscreenControlsOwner& owner,
                                                 TalvoFullscreenControlsInputs controlInputs, GestureClock gestureClock)
    : Glib::ObjectBase("TalvoFullscreenControls"), actions(owner), inputs(controlInputs),
      clock(std::move(gestureClock)), textScale(currentTextScale()), capture([this] { backCommand(); }) {
  installFullscreenControlsStyle();
  set_name("fullscreen.controls");
  set_hexpand(true);
  set_vexpand(true);
  build();
  applyTexts();
  applyInputs();
  refresh();
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

// Ends the lifetime token and the timers first, so no hint callback reaches a half-destroyed
// object. Children attached with set_parent() must be unparented by hand before the widget is
// finalized.
TalvoFullscreenControls::~TalvoFullscreenControls() {
  lifetime.end();
  languageChanged.reset();
  hintTimers.cancelAll();
  capture.unparent();
  dimming.unparent();
  panel.unparent();
  ballButton.unparent();
  hint.unparent();
}

void TalvoFullscreenControls::build() {
  // The order of the set_parent() calls is the stacking order: capture at the bottom, then
  // dimming, panel, ball and the hint on top. Moving one of them changes what covers what and
  // which layer gets a press.
  capture.set_parent(*this);

  dimming.add_css_class("talvo-fs-dim");
  dimming.set_name("fullscreen.backdrop");
  // A click beside the menu closes it without running an action. The panel is a sibling above this
  // layer, so clicks on the panel do not come through here.
  auto dimClick = Gtk::GestureClick::create();
  dimClick->signal_released().connect([this](int, double, double) {
    controls.closeMenu();
    refresh();
  });
  dimming.add_controller(dimClick);
  dimming.set_parent(*this);

  panel.add_css_class("talvo-fs-panel");
  panel.set_name("fullscreen.menu");
  panel.set_overflow(Gtk::Overflow::HIDDEN);
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  // The panel's allocated height decides how much of the menu shows. Content that is taller
  // scrolls instead of making the panel ask for more.
  scroller.set_propagate_natural_height(false);
  scroller.set_vexpand(true);
  scroller.set_margin(panelInset);
  scroller.set_child(menuContent);
  panel.append(scroller);

  grid.set_column_homogeneous(true);
  grid.set_column_spacing(gridSpacing);
  grid.set_row_spacing(gridSpacing);
  // Three to a row, in the order of entries: index 4 lands in column 1 of row 1.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto* button = makeEntry(entries[i]);
    grid.attach(*button, static_cast<int>(i % 3), static_cast<int>(i / 3));
  }
  menuContent.append(grid);

  hide.add_css_class("talvo-fs-hide");
  hide.set_name("fullscreen.hideBall");
  hide.set_hexpand(true);
  hideLayout.set_halign(Gtk::Align::CENTER);
  hideLabel.add_css_class("talvo-fs-hide-title");
  hideLayout.append(hideIcon);
  hideLayout.append(hideLabel);
  hide.set_child(hideLayout);
  hide.signal_clicked().connect([this] { hideBall(); });
  menuContent.append(hide);

  caption.add_css_class("talvo-fs-caption");
  caption.set_wrap(true);
  caption.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  caption.set_justify(Gtk::Justification::CENTER);
  caption.set_name("fullscreen.caption");
  menuContent.append(caption);
  panel.set_parent(*this);

  ballButton.add_css_class("talvo-fs-ball");
  ballButton.set_name("fullscreen.touchBall");
  ballButton.set_child(*Gtk::make_managed<BallFace>());
  // The state decides whether the tap counts at this time, and only an accepted tap redraws the
  // layers.
  ballButton.signal_clicked().connect([this] {
    if (controls.tapBall(clock.now())) refresh();
  });
  ballButton.set_parent(*this);

  hint.add_css_class("talvo-fs-hint");
  hint.set_name("fullscreen.restoreHintToast");
  hint.set_can_target(false);
  hintLabel.set_wrap(true);
  hintLabel.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  hintLabel.set_justify(Gtk::Justification::CENTER);
  hintLabel.set_hexpand(true);
  hint.append(hintLabel);
  hint.set_parent(*this);

  // On the controls, not the ball: the ball moves under the pointer, so its
  // own coordinates would follow the drag.
  drag = Gtk::GestureDrag::create();
  // In the capture phase the controls see the press before the ball's button does, so dragMoved()
  // can still take it away from the button once it proves to be a drag.
  drag->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  drag->signal_drag_begin().connect([this](double x, double y) { dragBegan(x, y); });
  drag->signal_drag_update().connect([this](double dx, double dy) { dragMoved(dx, dy); });
  drag->signal_drag_end().connect([this](double dx, double dy) { dragEnded(dx, dy); });
  add_controller(drag);
}

// Builds one menu button and stores plain pointers to its parts under the enumerator's value. The
// widgets are managed, so their parents own them and the pointers last only as long as the menu.
// applyTexts() walks the arrays by position in entries, so that order must stay the same as the
// enumerators'.
Gtk::Button* TalvoFullscreenControls::makeEntry(FullscreenMenuEntry which) {
  const auto index = static_cast<std::size_t>(which);
  const EntryLook look = lookOf(which);
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add_css_class("talvo-fs-entry");
  button->set_name(look.name);
  button->set_hexpand(true);
  // The small minimum lets the three equal columns shrink in a narrow panel. The height stays open
  // until applySizes() sets it.
  button->set_size_request(minimumColumnWidth, -1);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  stack->set_valign(Gtk::Align::CENTER);
  auto* icon = Gtk::make_managed<TalvoIcon>(look.icon);
  icon->set_halign(Gtk::Align::CENTER);
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->add_css_class("talvo-fs-entry-title");
  title->set_wrap(true);
  title->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  // A long translation wraps to two lines and is then cut with an ellipsis.
  title->set_lines(2);
  title->set_ellipsize(Pango::EllipsizeMode::END);
  title->set_justify(Gtk::Justification::CENTER);
  stack->append(*icon);
  stack->append(*title);
  overlay->set_child(*stack);
  auto* corner = Gtk::make_managed<Gtk::Label>();
  corner->add_css_class("talvo-fs-corner");
  corner->set_halign(Gtk::Align::END);
  corner->set_valign(Gtk::Align::START);
  corner->set_can_target(false);
  // applyInputs() gives the same text to the button as its description, so a screen reader would
  // otherwise meet it twice.
  setAccessibleHidden(*corner, true);
  overlay->add_overlay(*corner);
  button->set_child(*overlay);
  button->signal_clicked().connect([this, which] { choose(which); });
  entryButtons[index] = button;
  entryLabels[index] = title;
  entryIcons[index] = icon;
  entryCorners[index] = corner;
  return button;
}

// Leaves the state of menu, ball and hint alone, so it may be called while the menu is open.
void TalvoFullscreenControls::update(TalvoFullscreenControlsInputs controlInputs) {
  inputs = controlInputs;
  applyInputs();
}

// Looks the texts up again at construction and on each language change. Visible titles and
// accessible names are set together so that they cannot drift apart.
void TalvoFullscreenControls::applyTexts() {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto text = AppLanguage::localized(lookOf(entries[i]).titleKey);
    entryLabels[i]->set_text(text);
    setAccessibleLabel(*entryButtons[i], text);
  }
  hideLabel.set_text(AppLanguage::localized("fullscreen.hideBall"));
  setAccessibleLabel(hide, AppLanguage::localized("fullscreen.hideBall"));
  caption.set_text(AppLanguage::localized("fullscreen.restoreHint"));
  hintLabel.set_text(AppLanguage::localized("fullscreen.restoreHint"));
  setAccessibleLabel(ballButton, AppLanguage::localized("fullscreen.openControls"));
  palvik::setTooltip(ballButton, AppLanguage::localized("fullscreen.openControls"));
}

void TalvoFullscreenControls::applyInputs() {
  // Entry 6 always shows the speed label; it is marked away from normal speed.
  const auto index = static_cast<std::size_t>(FullscreenMenuEntry::acceleration);
  const auto label = languageDigits(H5SpeedSetting::label(inputs.accelerationPercent), AppLanguage::currentTag());
  entryCorners[index]->set_text(label);
  setAccessibleDescription(*entryButtons[index], label);
  if (inputs.accelerationPercent != normalSpeed)
    entryButtons[index]->add_css_class("talvo-fs-marked");
  else
    entryButtons[index]->remove_css_class("talvo-fs-marked");
  // makeEntry() gives each entry a corner label, but only the acceleration entry shows its own.
  for (std::size_t i = 0; i < entries.size(); ++i) entryCorners[i]->set_visible(i == index);
}

// Copies the current metrics into the widgets' size requests. Icons grow with the text: a base
// side of 26 at a text scale of 1.5 becomes 39.
void TalvoFullscreenControls::applySizes() {
  const int iconSide = static_cast<int>(std::lround(FullscreenMenuSizes::actionIconSize * textScale));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entryButtons[i]->set_size_request(minimumColumnWidth, static_cast<int>(std::lround(metrics.entryHeight)));
    entryIcons[i]->set_size_request(iconSide, iconSide);
  }
  hideIcon.set_size_request(iconSide, iconSide);
  hide.set_size_request(-1, static_cast<int>(std::lround(metrics.hideButtonHeight)));
}

// Brings the layers in line with the state, and must follow each change to it. With the ball
// showing and the menu closed, capture is hidden and the page keeps the keyboard. With the menu
// open or the ball hidden, capture is there to receive the back command. The ball gives way while
// the menu is open.
void TalvoFullscreenControls::refresh() {
  const bool menuOpen = controls.isMenuOpen;
  capture.set_visible(menuOpen || controls.isBallHidden);
  dimming.set_visible(menuOpen);
  panel.set_visible(menuOpen);
  ballButton.set_visible(!controls.isBallHidden && !menuOpen);
  hint.set_visible(controls.isRestoreHintVisible);
  // Every change asks again: a clicked menu button that went away took the focus with it.
  if (capture.get_visible()) capture.requestFocus();
  // A drag moves the ball without changing any visibility, so the new position needs an allocation
  // of its own.
  queue_allocate();
}

// The owner is called last, so it finds the menu closed, and nothing here touches the controls
// after it returns.
void TalvoFullscreenControls::choose(FullscreenMenuEntry which) {
  controls.closeMenu();
  refresh();
  actions.run(which);
}

// The state returns the number of this showing of the hint, which the timer carries so that it
// ends only that one.
void TalvoFullscreenControls::hideBall() {
  startHintTimer(controls.hideBall());
  refresh();
}

void TalvoFullscreenControls::backCommand() {
  // Used only for showedHint, where the state has filled it in.
  std::uint64_t generation = 0;
  const auto outcome = controls.backCommand(shownSize, clock.now(), &generation);
  // The layers follow the new state before the owner is asked to go back.
  refresh();
  switch (outcome) {
  case FullscreenControlsState::BackOutcome::goBack: actions.run(FullscreenMenuEntry::back); break;
  case FullscreenControlsState::BackOutcome::showedHint: startHintTimer(generation); break;
  case FullscreenControlsState::BackOutcome::closedMenu:
  case FullscreenControlsState::BackOutcome::restoredBall: break;
  }
}

void TalvoFullscreenControls::startHintTimer(std::uint64_t generation) {
  // Not cancelled by a later showing: the older timer runs out and finds a newer generation.
  hintTimers.add(clock.after(hintDuration, lifetime.guard([this, generation] {
    // If showing 3 is followed by showing 4 before its time is up, the timer of 3 is turned down
    // here and the hint stays until the timer of 4.
    if (controls.hintTimerFired(generation)) refresh();
  })));
}

// Decides once per press whether it belongs to the ball. Denying the sequence takes this gesture
// out of presses that began elsewhere, so menu buttons and backdrop work as usual.
void TalvoFullscreenControls::dragBegan(double x, double y) {
  ballDragging = false;
  ballPressed = inside(ballButton, x, y);
  if (!ballPressed) drag->set_state(Gtk::EventSequenceState::DENIED);
}

void TalvoFullscreenControls::dragMoved(double dx, double dy) {
  if (!ballPressed) return;
  // The straight distance from the press counts, so a move of 3 across and 4 down measures 5. Once
  // a drag has begun, coming back near the start does not end it.
  if (!ballDragging && std::hypot(dx, dy) < FullscreenControlsState::dragStartDistance) return;
  if (!ballDragging) {
    ballDragging = true;
    // A drag is no tap: the ball's own click lets go.
    drag->set_state(Gtk::EventSequenceState::CLAIMED);
  }
  // GTK reports dx and dy from where the press began, not from the last move, so they must not be
  // added up.
  controls.dragChanged({dx, dy}, shownSize, clock.now());
  refresh();
}

// A press that never became a drag leaves the state untouched, so the ball's own click can handle
// it as a tap.
void TalvoFullscreenControls::dragEnded(double dx, double dy) {
  const bool wasDragging = ballPressed && ballDragging;
  ballPressed = false;
  if (!wasDragging) return;
  ballDragging = false;
  controls.dragEnded({dx, dy}, shownSize, clock.now());
  refresh();
}

// Fits measure_vfunc(), whose answer does not depend on the size offered in the other direction.
Gtk::SizeRequestMode TalvoFullscreenControls::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void TalvoFullscreenControls::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                            int& naturalBaseline) const {
  // Fills what it is given; asks for nothing of its own.
  minimum = 0;
  natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

// Works out ball place and menu metrics again only when the size differs, then allocates the
// visible layers. Hidden layers are skipped, because refresh() queues another allocation when it
// shows them.
void TalvoFullscreenControls::size_allocate_vfunc(int width, int height, int) {
  const FullscreenControlsSize size{static_cast<double>(width), static_cast<double>(height)};
  if (!hasSize || size.width != shownSize.width || size.height != shownSize.height) {
    hasSize = true;
    shownSize = size;
    // Appearing or a new size: the drag loses its origin and the ball is placed again.
    controls.placeBall(size);
    const auto next = FullscreenMenuMetrics::of(size, FullscreenMenuSizes::actionHeight * textScale);
    if (next.entryHeight != metrics.entryHeight || next.hideButtonHeight != metrics.hideButtonHeight) {
      metrics = next;
      // New size requests during an allocation would ask for a new layout in the middle of this
      // one, so they wait for the idle loop. track_obj drops the call if the controls are
      // destroyed first. The panel's width needs no such step, as it is used directly below.
      Glib::signal_idle().connect_once(sigc::track_obj([this] { applySizes(); }, *this));
    }
    metrics = next;
  }
  const Gtk::Allocation whole(0, 0, width, height);
  if (capture.get_visible()) capture.size_allocate(whole, -1);
  if (dimming.get_visible()) dimming.size_allocate(whole, -1);
  if (panel.get_visible()) {
    int minimumWidth = 0, ignored = 0;
    // GTK expects no child to be allocated less than its minimum. The height is measured for the
    // chosen width, because wrapped text grows taller as it gets narrower.
    panel.measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, ignored, ignored, ignored);
    const int panelWidth = std::max(static_cast<int>(std::lround(metrics.panelWidth)), minimumWidth);
    int minimumHeight = 0;
    panel.measure(Gtk::Orientation::VERTICAL, panelWidth, minimumHeight, ignored, ignored, ignored);
    // The scroller has an inset of 14 above and below: a scroll height of 300 gives a panel of
    // 328.
    const int panelHeight =
        std::max(static_cast<int>(std::lround(metrics.scrollHeight)) + 2 * panelInset, minimumHeight);
    panel.size_allocate(Gtk::Allocation((width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight),
                        -1);
  }
  if (ballButton.get_visible()) {
    // The state works with the ball's centre, while an allocation starts at the top left corner. A
    // ball of diameter 50 centred at 200 starts at 175.
    const auto centre = controls.resolvedBallLocation(shownSize);
    const double radius = FullscreenControlsState::ballDiameter / 2;
    const int side = static_cast<int>(FullscreenControlsState::ballDiameter);
    ballButton.size_allocate(Gtk::Allocation(static_cast<int>(std::lround(centre.x - radius)),
                                             static_cast<int>(std::lround(centre.y - radius)), side, side),
                             -1);
  }
  if (hint.get_visible()) {
    int minimumWidth = 0, naturalWidth = 0, ignored = 0;
    hint.measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, naturalWidth, ignored, ignored);
    // The natural width is limited to leave 20 on each side, but never goes below the minimum. In
    // a width of 360 the hint gets at most 320, as long as its minimum fits.
    const int hintWidth = std::max(minimumWidth, std::min(naturalWidth, width - 2 * hintSideInset));
    int hintHeight = 0;
    hint.measure(Gtk::Orientation::VERTICAL, hintWidth, hintHeight, ignored, ignored, ignored);
    // Centred across and 24 above the bottom edge: a hint 40 high in a height of 640 starts at
    // 576.
    hint.size_allocate(
        Gtk::Allocation((width - hintWidth) / 2, height - hintBottomInset - hintHeight, hintWidth, hintHeight), -1);
  }
}
