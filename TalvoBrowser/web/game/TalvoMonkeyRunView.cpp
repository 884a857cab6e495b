/*
 * Connects the game to its widgets and to the frame clock. Taps from the start panel, the
 * surface's clicks and its keys meet in handleTap, which changes the game, then calls refresh and
 * updateLoop. While the loop runs, tick turns frame time into game steps, records the best score
 * and refreshes. The view works on the page's game through a reference, while the surface draws
 * its own copy, handed over by setGame. A loop exists exactly while tickID is nonzero, and
 * lastTick holds the frame time of its last step.
 */
#include "web/game/TalvoMonkeyRunView.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "web/game/MonkeyRunBestScore.h"

namespace {

constexpr int scoreGap = 4;
constexpr int hintGap = 10;
constexpr int gameOverTop = 18;
constexpr int hintWidthChars = 50;

// One style sheet per display for every game panel.
void installGameStyle() {
  auto display = Gdk::Display::get_default();
  // The data key on the display marks the sheet as installed, so later panels return here. Without
  // a display there is nothing to style.
  if (!display || g_object_get_data(G_OBJECT(display->gobj()), "talvo-monkey-run-style")) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(
      ".talvo-monkey-caption { font-size: 12px; }\n"
      ".talvo-monkey-score { font-family: monospace; }\n"
      "button.talvo-monkey-start { background: none; background-color: @theme_base_color; box-shadow: none; "
      "border-radius: 0; border-style: solid; border-color: currentColor; border-width: 2px 0; padding: 0; }\n"
      "button.talvo-monkey-start:hover { background-color: alpha(currentColor, 0.06); }\n"
      ".talvo-monkey-start-label { font-size: 14px; font-weight: 600; }\n"
      ".talvo-monkey-surface:focus-visible { outline: 2px solid alpha(currentColor, 0.5); outline-offset: 2px; }\n");
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The display gets a reference of its own to the provider, which g_object_unref gives back when
  // the data is cleared.
  g_object_set_data_full(G_OBJECT(display->gobj()), "talvo-monkey-run-style", g_object_ref(provider->gobj()),
                         g_object_unref);
}

} // namespace

std::string monkeyRunHUDText(const MonkeyRunGame& game, int bestScore) {
  // A stored best score stays out of the line until the first run starts.
  if (game.status == MonkeyRunGame::Status::ready) return "0";
  return AppLanguage::localized("webError.gameScore", game.score, bestScore);
}

// ---- Surface ----------------------------------------------------------------

MonkeyRunSurfaceClassInit::MonkeyRunSurfaceClassInit()
    : Glib::ExtraClassInit([](void* gClass, void*) {
        auto* widgetClass = GTK_WIDGET_CLASS(gClass);
        gtk_widget_class_set_accessible_role(widgetClass, GTK_ACCESSIBLE_ROLE_BUTTON);
        // The surface's default action, reached by its keys and by gtk_widget_activate, as a button's is.
        const guint signal = g_signal_new(activateSignal, G_TYPE_FROM_CLASS(gClass),
                                          static_cast<GSignalFlags>(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION), 0, nullptr,
                                          nullptr, nullptr, G_TYPE_NONE, 0);
        // The signal has to exist before it can be named the activate signal or bound to keys, and
        // key bindings only emit signals flagged G_SIGNAL_ACTION.
        gtk_widget_class_set_activate_signal(widgetClass, signal);
        // The keypad and ISO Enter keys send key values of their own, so each needs its binding.
        // The empty modifier set leaves combinations such as Ctrl+Enter alone.
        for (const guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_ISO_Enter, GDK_KEY_space, GDK_KEY_KP_Space})
          gtk_widget_class_add_binding_signal(widgetClass, key, static_cast<GdkModifierType>(0), activateSignal,
                                              nullptr);
      }) {}

// The class initialiser has to be constructed before Gtk::Widget, because it must be registered by
// the time the GObject type is created. The type name given to ObjectBase makes this a type of its
// own, so the role and bindings do not land on a shared widget class.
MonkeyRunSurface::MonkeyRunSurface()
    : Glib::ObjectBase("TalvoMonkeyRunSurface"), MonkeyRunSurfaceClassInit(), Gtk::Widget() {
  set_name("web.errorPage.game.surface");
  add_css_class("talvo-monkey-surface");
  set_hexpand(true);
  set_overflow(Gtk::Overflow::HIDDEN);

  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  // The handler captures a plain pointer: a RefPtr kept inside the gesture's own signal would be a
  // cycle that keeps the gesture alive.
  click->signal_released().connect([this, click = click.get()](int, double, double) {
    click->set_state(Gtk::EventSequenceState::CLAIMED);
    if (get_focusable()) grab_focus();
    // Before the first run the start panel lies on top and takes the click itself.
    if (game.status != MonkeyRunGame::Status::ready) activated.emit();
  });
  add_controller(click);

  // The signal was registered through the C API, so this bridges it to the sigc signal that clicks
  // emit too. Keys and clicks then look alike to the view.
  g_signal_connect(
      gobj(), activateSignal,
      G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<MonkeyRunSurface*>(self)->activated.emit(); }), this);
}

void MonkeyRunSurface::setGame(const MonkeyRunGame& shown) {
  // The comparison covers every field of the game, so a refresh that changed nothing costs no
  // redraw.
  if (shown == game) return;
  game = shown;
  queue_draw();
}

MonkeyRunColors MonkeyRunSurface::colors() const {
  // gtkmm 4.8 looks colours up only on a non-const style context.
  auto style = const_cast<MonkeyRunSurface*>(this)->get_style_context();
  MonkeyRunColors colors;
  colors.ink = style->get_color();
  // Without the theme colour, paper is chosen to contrast with the ink. The weights add up to 1,
  // so light grey ink at 0.8 gives 0.8 and black paper, while black ink gives 0 and white paper.
  if (!style->lookup_color("theme_base_color", colors.paper)) {
    const double light = 0.299 * colors.ink.get_red() + 0.587 * colors.ink.get_green() + 0.114 * colors.ink.get_blue();
    colors.paper = light > 0.5 ? Gdk::RGBA("black") : Gdk::RGBA("white");
  }
  return colors;
}

Gtk::SizeRequestMode MonkeyRunSurface::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void MonkeyRunSurface::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                     int& minimum_baseline, int& natural_baseline) const {
  // Narrow windows squeeze the scene; its height never changes.
  minimum = orientation == Gtk::Orientation::HORIZONTAL ? 0 : height;
  natural = orientation == Gtk::Orientation::HORIZONTAL ? naturalWidth : height;
  minimum_baseline = natural_baseline = -1;
}

void MonkeyRunSurface::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const int w = get_width(), h = get_height();
  // A width of 0 is possible, since measure_vfunc asks for no minimum.
  if (w <= 0 || h <= 0) return;
  auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, w, h));
  drawMonkeyRunScene(cr, game, w, h, colors());
}

// ---- View -------------------------------------------------------------------

TalvoMonkeyRunView::TalvoMonkeyRunView(MonkeyRunGame& boundGame, bool persists, MonkeyRunRandom randomSource)
    : Gtk::Box(Gtk::Orientation::VERTICAL), game(boundGame), persistsBestScore(persists),
      random(std::move(randomSource)) {
  installGameStyle();
  set_name("web.errorPage.game");
  set_halign(Gtk::Align::CENTER);
  set_hexpand(false);
  best = persistsBestScore ? MonkeyRunBestScore::stored() : 0;

  score.set_name("web.errorPage.game.score");
  score.add_css_class("dim-label");
  score.add_css_class("talvo-monkey-caption");
  score.add_css_class("talvo-monkey-score");
  score.set_halign(Gtk::Align::END);
  score.set_xalign(1);
  score.set_margin_bottom(scoreGap);

  startLabel.add_css_class("talvo-monkey-start-label");
  startLabel.set_justify(Gtk::Justification::CENTER);
  startLabel.set_wrap(true);
  startPanel.set_name("web.errorPage.game.start");
  startPanel.add_css_class("talvo-monkey-start");
  startPanel.set_child(startLabel);
  startPanel.set_hexpand(true);
  startPanel.set_vexpand(true);
  startPanel.signal_clicked().connect([this] {
    // This has to come before the focus change: the surface becomes focusable only when refresh
    // sees that the game has left the ready state.
    handleTap();
    // The panel goes; Enter and Space keep playing on the surface.
    surface_.grab_focus();
  });

  gameOver.set_name("web.errorPage.game.over");
  gameOver.add_css_class("talvo-monkey-caption");
  gameOver.set_halign(Gtk::Align::CENTER);
  gameOver.set_valign(Gtk::Align::START);
  gameOver.set_margin_top(gameOverTop);
  // A click on the words reaches the surface and starts a new run.
  gameOver.set_can_target(false);

  surface_.signalActivate().connect([this] { handleTap(); });
  stage.set_child(surface_);
  stage.add_overlay(startPanel);
  stage.add_overlay(gameOver);
  stage.set_size_request(-1, MonkeyRunSurface::height);

  hint.set_name("web.errorPage.game.hint");
  hint.add_css_class("dim-label");
  hint.add_css_class("talvo-monkey-caption");
  hint.set_wrap(true);
  hint.set_justify(Gtk::Justification::CENTER);
  hint.set_max_width_chars(hintWidthChars);
  hint.set_margin_top(hintGap);

  append(score);
  append(stage);
  append(hint);

  // The window is known only once the view sits in one, so it is looked up at each mapping. A game
  // still running from before the view was hidden goes on from here.
  signal_map().connect([this] {
    watchWindow();
    updateLoop();
  });
  signal_unmap().connect([this] {
    activeWatch.reset();
    stopLoop();
  });
  if (auto settings = Gtk::Settings::get_default()) {
    animationsWatch = settings->property_gtk_enable_animations().signal_changed().connect([this] {
      // The interval changes: the loop starts over with a fresh clock.
      stopLoop();
      updateLoop();
    });
  }
  applyTexts();
  refresh();
}

// The window and the settings can outlive the view, and their handlers capture it, so both watches
// go first. The tick callback is removed while the surface still exists.
TalvoMonkeyRunView::~TalvoMonkeyRunView() {
  activeWatch.reset();
  animationsWatch.reset();
  stopLoop();
}

// The game changes first because both calls after it read its status. A jump leaves a running loop
// and its clock untouched; a tap after game over starts a new loop.
void TalvoMonkeyRunView::handleTap() {
  game.handleTap();
  refresh();
  updateLoop();
}

void TalvoMonkeyRunView::reset() {
  stopLoop();
  // Assigns through the reference, so the page's own game is reset as well. The new game is ready,
  // which needs no loop.
  game = MonkeyRunGame();
  best = persistsBestScore ? MonkeyRunBestScore::stored() : 0;
  refresh();
}

void TalvoMonkeyRunView::applyTexts() {
  startLabel.set_text(AppLanguage::localized("webError.gameStart"));
  gameOver.set_text(AppLanguage::localized("webError.gameOver"));
  hint.set_text(AppLanguage::localized("webError.gameHint"));
  setAccessibleDescription(startPanel, AppLanguage::localized("webError.gameHint"));
  // Forgetting the last announced text makes refresh set the accessible texts again, even if only
  // the language changed and not the score or status.
  announced.clear();
  refresh();
}

void TalvoMonkeyRunView::refresh() {
  using Status = MonkeyRunGame::Status;
  surface_.setGame(game);
  const std::string hud = hudText();
  if (score.get_text().raw() != hud) score.set_text(hud);
  const bool ready = game.status == Status::ready;
  startPanel.set_visible(ready);
  gameOver.set_visible(game.status == Status::gameOver);
  // Before the first run the start panel is the control; after it the surface is.
  surface_.set_focusable(!ready);
  // The status is part of the key because the description depends on it: when a run ends at score
  // 7 the score line stays the same, but the hint must change to the restart one. Comparing first
  // spares the accessibility calls on most frames.
  if (announced != hud + toRaw(game.status).data()) refreshAccessibility();
}

void TalvoMonkeyRunView::refreshAccessibility() {
  const std::string hud = hudText();
  announced = hud + toRaw(game.status).data();
  setAccessibleLabel(surface_, AppLanguage::localized("webError.gameAccessibilityLabel") + ", " + hud);
  setAccessibleDescription(surface_, AppLanguage::localized(game.status == MonkeyRunGame::Status::gameOver
                                                                ? "webError.gameRestartHint"
                                                                : "webError.gameHint"));
}

void TalvoMonkeyRunView::recordBestScore() {
  // Runs after each step, so the best rises during the run and not just at its end. With a best of
  // 12, a score of 12 changes nothing and 13 is recorded at once.
  if (game.score <= best) return;
  best = game.score;
  if (persistsBestScore) MonkeyRunBestScore::store(best);
}

bool TalvoMonkeyRunView::animationsEnabled() const {
  auto settings = Gtk::Settings::get_default();
  return !settings || settings->property_gtk_enable_animations().get_value();
}

void TalvoMonkeyRunView::watchWindow() {
  activeWatch.reset();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) {
    activeWatch = window->property_is_active().signal_changed().connect([this] {
      // Leaving the active window ends the loop; coming back starts it with a fresh clock.
      stopLoop();
      updateLoop();
    });
  }
}

// Can be called at any time: it brings the loop in line with the current state and leaves a loop
// that should go on as it is.
void TalvoMonkeyRunView::updateLoop() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  const bool wanted = game.status == MonkeyRunGame::Status::running && get_mapped() && window && window->is_active();
  if (!wanted) {
    stopLoop();
    return;
  }
  if (tickID) return;
  lastTick.reset();
  tickID = surface_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return tick(clock); });
}

void TalvoMonkeyRunView::stopLoop() {
  if (tickID) surface_.remove_tick_callback(tickID);
  tickID = 0;
  lastTick.reset();
}

bool TalvoMonkeyRunView::tick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (!lastTick) {
    // The first frame of a loop only starts its clock: a pause never becomes a step.
    lastTick = now;
    return true;
  }
  const gint64 elapsed = now - *lastTick;
  if (elapsed <= 0) return true;
  // lastTick stays put here, so skipped frames add up. At 60 frames a second the first frame has
  // 16,667 µs and is skipped; the second has about 33,333 µs and steps the game by 0.033 s.
  if (!animationsEnabled() && elapsed < reducedMotionIntervalMicroseconds) return true;
  lastTick = now;
  game.step(static_cast<double>(elapsed) / G_USEC_PER_SEC, random);
  recordBestScore();
  refresh();
  if (game.status == MonkeyRunGame::Status::running) return true;
  // Returning false makes GTK drop the callback, so the ID is only cleared, not removed through
  // stopLoop. Left set, it would make updateLoop believe a loop still runs and the next run would
  // never move.
  tickID = 0;
  lastTick.reset();
  return false;
}
