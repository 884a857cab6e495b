/*
 * Drives the web error page and its built-in monkey game through real GTK windows on the main
 * loop. ErrorPageTest shows the whole page and checks its labels, the retry button and which
 * clicks reach the game; GameViewTest shows the game view alone over a game the test can edit.
 * Both fixtures reset the user defaults before and after each test, because the best score is kept
 * there. Widgets are found by name, and steps that depend on layout, window activation or the
 * frame clock are waited for, not assumed.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>

#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "web/TalvoWebErrorView.h"
#include "web/game/MonkeyRunBestScore.h"
#include "web/game/TalvoMonkeyRunView.h"

namespace {

using testsupport::findWidget;
using Status = MonkeyRunGame::Status;

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// No obstacle for a long while: runs end only when a test says so.
MonkeyRunRandom calm() {
  return [] { return 1.0; };
}

template <typename T>
T& named(Gtk::Widget& root, const char* name) {
  // The cast gives null both for a missing widget and for one of another type, so either case
  // throws. The exception ends the running test instead of leaving a bad reference.
  auto* widget = dynamic_cast<T*>(findWidget(root, name));
  if (!widget) throw std::runtime_error(std::string("no widget named ") + name);
  return *widget;
}

// Bounds of widget in target's coordinates, the same space handlePageTap takes its points in when
// target is the page. Needs a finished layout.
graphene_rect_t boundsIn(Gtk::Widget& widget, Gtk::Widget& target) {
  graphene_rect_t bounds{};
  EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), target.gobj(), &bounds));
  return bounds;
}

struct ErrorPageTest : ::testing::Test {
  // Declared first, so it is set up before the widgets and removed after them.
  testsupport::TempTalvoHome home;
  std::unique_ptr<Gtk::Window> window;
  int retries = 0;
  std::unique_ptr<TalvoWebErrorView> page;

  void SetUp() override { runtime::UserDefaults::resetStandard(); }
  void TearDown() override {
    // The fixture owns the page through a unique_ptr, so the window has to let go of its child
    // before the page is destroyed.
    if (window) window->unset_child();
    page.reset();
    window.reset();
    runtime::UserDefaults::resetStandard();
  }
  // Builds the page with a retry callback that only counts, applies the values, then presents it
  // in a window. A stored best score must be set before this call.
  void show(bool isPrivate = false, TalvoWebErrorView::Values values = {}) {
    page = std::make_unique<TalvoWebErrorView>([this] { ++retries; }, isPrivate, calm());
    page->update(values);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 900);
    window->set_child(*page);
    window->present();
    // Being mapped is not enough: tests read positions and sizes, so the surface must have been
    // given a width as well.
    TALVO_WAIT_UNTIL(page->get_mapped() && page->gameView().surface().get_width() > 0);
  }
};

TEST_F(ErrorPageTest, ShowsMarkTitleMessageAddressRetryAndTheReadyGame) {
  const std::string address = "http://127.0.0.1:9/a?b=1&c=%3Cb%3E";
  show(false, {url(address), nembra::WebPageErrorKind::connectionRefused, false, false});
  auto& mark = named<Gtk::Picture>(*page, "web.errorPage.mark");
  EXPECT_TRUE(mark.get_visible());
  EXPECT_TRUE(mark.has_css_class("talvo-error-mark"));
  EXPECT_EQ(mark.get_paintable()->get_intrinsic_width(), 128) << "the app's own icon";
  EXPECT_EQ(named<Gtk::Label>(*page, "web.errorPage.title").get_text().raw(), AppLanguage::localized("webError.title"));
  EXPECT_EQ(named<Gtk::Label>(*page, "web.errorPage.message").get_text().raw(),
            AppLanguage::localized("webError.connectionRefused"));
  auto& shownAddress = named<Gtk::Label>(*page, "web.errorPage.address");
  EXPECT_TRUE(shownAddress.get_visible());
  // With markup on, the "&" in this address would be read as the start of an entity. The escaped
  // "%3Cb%3E" must also appear undecoded.
  EXPECT_FALSE(shownAddress.get_use_markup());
  EXPECT_EQ(shownAddress.get_text().raw(), address);
  EXPECT_TRUE(named<Gtk::Button>(*page, "web.errorPage.retry").get_sensitive());

  EXPECT_EQ(named<Gtk::Label>(*page, "web.errorPage.game.score").get_text().raw(), "0");
  EXPECT_TRUE(named<Gtk::Button>(*page, "web.errorPage.game.start").get_visible());
  EXPECT_FALSE(named<Gtk::Label>(*page, "web.errorPage.game.over").get_visible());
  EXPECT_EQ(named<Gtk::Label>(*page, "web.errorPage.game.hint").get_text().raw(),
            AppLanguage::localized("webError.gameHint"));
  EXPECT_EQ(page->gameView().surface().get_height(), MonkeyRunSurface::height);
  EXPECT_LE(page->gameView().get_width(), TalvoMonkeyRunView::maximumWidth);

  // Without an address the line goes.
  page->update({std::nullopt, nembra::WebPageErrorKind::generic, false, false});
  EXPECT_FALSE(shownAddress.get_visible());
  EXPECT_EQ(named<Gtk::Label>(*page, "web.errorPage.message").get_text().raw(),
            AppLanguage::localized("webError.generic"));
}

TEST_F(ErrorPageTest, ALongAddressWrapsInsideThePage) {
  const std::string address = "http://127.0.0.1/" + std::string(3000, 'x');
  show(false, {url(address), nembra::WebPageErrorKind::timedOut, false, false});
  auto& shownAddress = named<Gtk::Label>(*page, "web.errorPage.address");
  TALVO_WAIT_UNTIL(shownAddress.get_height() > 0);
  EXPECT_EQ(shownAddress.get_text().raw(), address) << "shown in full";
  EXPECT_LT(shownAddress.get_width(), window->get_width());
  // 3017 characters cannot fit on one line of a 900 px window; a height above 120 px means more
  // than ten lines of 12 px.
  EXPECT_GT(shownAddress.get_height(), 10 * 12) << "many lines";
}

TEST_F(ErrorPageTest, RetryIsDimmedAndDisabledWhileTheReloadRuns) {
  show(false, {url("http://127.0.0.1:9/"), nembra::WebPageErrorKind::connectionRefused, true, false});
  auto& retry = named<Gtk::Button>(*page, "web.errorPage.retry");
  EXPECT_FALSE(retry.get_sensitive());
  EXPECT_NEAR(retry.get_opacity(), 0.5, 0.01);
  // A GTK button reports its click a short while after activate, so a check made at once would
  // pass even with a click on its way.
  retry.activate();
  testsupport::spinFor(std::chrono::milliseconds(400)); // past a button's activation
  EXPECT_EQ(retries, 0);
  page->update({url("http://127.0.0.1:9/"), nembra::WebPageErrorKind::connectionRefused, false, false});
  EXPECT_TRUE(retry.get_sensitive());
  EXPECT_NEAR(retry.get_opacity(), 1.0, 0.01);
  retry.activate();
  TALVO_WAIT_UNTIL(retries == 1);
  EXPECT_EQ(page->game().status, Status::ready) << "Retry is no game tap";
}

TEST_F(ErrorPageTest, PageClicksOffRetryAndOffTheSurfaceAreGameTaps) {
  // The third value marks a reload in progress, so the retry button is disabled throughout this
  // test.
  show(false, {url("http://127.0.0.1:9/"), nembra::WebPageErrorKind::connectionRefused, true, false});
  auto& retry = named<Gtk::Button>(*page, "web.errorPage.retry");
  const auto button = boundsIn(retry, *page);
  const double middleY = button.origin.y + button.size.height / 2;
  const double rightEdge = button.origin.x + button.size.width;

  // Up to 8 px beside the button is the button's.
  page->handlePageTap(rightEdge + TalvoWebErrorView::retryTapMargin, middleY);
  page->handlePageTap(button.origin.x + 4, middleY);
  EXPECT_EQ(page->game().status, Status::ready);
  // 9 px away it is the game's, also while the retry button is disabled.
  page->handlePageTap(rightEdge + TalvoWebErrorView::retryTapMargin + 1, middleY);
  EXPECT_EQ(page->game().status, Status::running);

  // The surface takes its own clicks; the page does not tap a second time.
  const auto surface = boundsIn(page->gameView().surface(), *page);
  page->handlePageTap(surface.origin.x + 10, surface.origin.y + 10);
  // The game is running by now, so a second tap from the page would have set an upward, negative
  // velocity. Zero shows that the page ignored the point.
  EXPECT_EQ(page->game().verticalVelocity, 0);
  // A click on the title makes the monkey jump.
  const auto title = boundsIn(named<Gtk::Label>(*page, "web.errorPage.title"), *page);
  page->handlePageTap(title.origin.x + 2, title.origin.y + 2);
  EXPECT_LT(page->game().verticalVelocity, 0);
}

TEST_F(ErrorPageTest, StartPanelAndSurfaceActivationPlayTheGameOnTheFrameClock) {
  runtime::UserDefaults::standard().setInteger(MonkeyRunBestScore::defaultsKey, 12);
  show();
  auto& score = named<Gtk::Label>(*page, "web.errorPage.game.score");
  auto& start = named<Gtk::Button>(*page, "web.errorPage.game.start");
  auto& surface = page->gameView().surface();
  EXPECT_FALSE(surface.get_focusable()) << "before the first run the start panel is the control";

  start.activate();
  TALVO_WAIT_UNTIL(page->game().status == Status::running);
  EXPECT_FALSE(start.get_visible());
  EXPECT_TRUE(surface.get_focusable());
  // The start button has just been hidden, so keyboard focus has to move to the surface or key
  // presses would no longer reach the game.
  EXPECT_EQ(gtk_root_get_focus(GTK_ROOT(window->gobj())), GTK_WIDGET(surface.gobj())) << "Space keeps playing";
  // Both numbers are padded to four digits during a run, unlike the plain "0" shown before the
  // first one.
  EXPECT_EQ(score.get_text().raw(), "SCORE 0000   BEST 0012");

  // Steps come from the frame clock while the window is active.
  TALVO_WAIT_UNTIL(window->is_active());
  // A run phase above zero proves that at least one frame has stepped the game, not merely that
  // the run was started.
  TALVO_WAIT_UNTIL(page->game().runPhase > 0);
  EXPECT_TRUE(page->gameView().isLooping());

  // The surface's default action (Enter or Space) jumps.
  ASSERT_TRUE(surface.activate());
  EXPECT_LT(page->game().verticalVelocity, 0);
  // Both conditions are needed: the jump sets the velocity at once, while the monkey may still
  // count as on the ground until the next step moves it.
  TALVO_WAIT_UNTIL(page->game().isOnGround() && page->game().verticalVelocity == 0);
}

TEST_F(ErrorPageTest, AFinishedRunStopsTheLoopAndTheSurfaceRestartsIt) {
  show();
  named<Gtk::Button>(*page, "web.errorPage.game.start").activate();
  TALVO_WAIT_UNTIL(page->game().status == Status::running);
  TALVO_WAIT_UNTIL(window->is_active());
  // The first obstacle comes at once and, without a jump, ends the run.
  TALVO_WAIT_UNTIL(page->game().status == Status::gameOver);
  EXPECT_FALSE(page->gameView().isLooping());
  EXPECT_TRUE(named<Gtk::Label>(*page, "web.errorPage.game.over").get_visible());
  EXPECT_FALSE(page->game().obstacles.empty()) << "the last picture stays";
  // A full copy of the game. Several frames fit into the 100 ms that follow, so a loop still
  // running would make the two differ.
  const auto finished = page->game();
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(page->game(), finished);

  ASSERT_TRUE(page->gameView().surface().activate());
  // Checked without waiting: activation restarts the run synchronously, and the old obstacles must
  // be gone before a new frame can add any.
  EXPECT_EQ(page->game().status, Status::running);
  EXPECT_TRUE(page->game().obstacles.empty());
  EXPECT_TRUE(page->gameView().isLooping());
}

// A view of its own game, so a test can put the game where it wants.
struct GameViewTest : ::testing::Test {
  testsupport::TempTalvoHome home;
  // The view works on this very object, so edits made by a test take effect on the next step.
  // Declared before the view, so it also outlives it.
  MonkeyRunGame game;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<TalvoMonkeyRunView> view;

  void SetUp() override { runtime::UserDefaults::resetStandard(); }
  void TearDown() override {
    if (window) window->unset_child();
    view.reset();
    window.reset();
    runtime::UserDefaults::resetStandard();
  }
  void show(bool persists) {
    view = std::make_unique<TalvoMonkeyRunView>(game, persists, calm());
    window = std::make_unique<Gtk::Window>();
    window->set_child(*view);
    window->present();
    TALVO_WAIT_UNTIL(view->get_mapped());
    // The game steps only in an active window; without this wait a test could start its run while
    // the loop is still held back.
    TALVO_WAIT_UNTIL(window->is_active());
  }
  // Running, one obstacle about to pass, no other due.
  void passOneMore(int score) {
    // The tap comes first because starting a run resets the game and would wipe the values set
    // below. The stone is 30 wide at -29.5, so its right edge is at 0.5 and the next steps carry
    // it out, adding one point.
    view->handleTap();
    game.score = score;
    game.spawnDelay = 100;
    game.obstacles = {MonkeyRunGame::Obstacle{0, MonkeyRunGame::ObstacleKind::stone, -29.5, 30, 30}};
  }
};

TEST_F(GameViewTest, TheBestScoreClimbsDuringARunAndIsStored) {
  runtime::UserDefaults::standard().setInteger(MonkeyRunBestScore::defaultsKey, 20);
  show(true);
  EXPECT_EQ(view->bestScore(), 20);
  passOneMore(20);
  TALVO_WAIT_UNTIL(game.score == 21);
  // The run has not ended here: passing from 20 to 21 beats the stored best, and the view, the
  // defaults and the score line must all follow at once.
  EXPECT_EQ(view->bestScore(), 21);
  EXPECT_EQ(runtime::UserDefaults::standard().integerValue(MonkeyRunBestScore::defaultsKey), 21);
  EXPECT_EQ(view->hudText(), "SCORE 0021   BEST 0021");
}

TEST_F(GameViewTest, APrivateTabNeitherReadsNorWritesTheBestScore) {
  runtime::UserDefaults::standard().setInteger(MonkeyRunBestScore::defaultsKey, 20);
  show(false);
  EXPECT_EQ(view->bestScore(), 0);
  passOneMore(0);
  TALVO_WAIT_UNTIL(game.score == 1);
  // The best still climbs from 0 to 1 within the view, but the stored 20 stays untouched.
  EXPECT_EQ(view->bestScore(), 1);
  EXPECT_EQ(runtime::UserDefaults::standard().integerValue(MonkeyRunBestScore::defaultsKey), 20);
}

TEST_F(GameViewTest, AnInactiveWindowPausesTheGame) {
  show(true);
  view->handleTap();
  TALVO_WAIT_UNTIL(view->isLooping());
  // Off screen is as good as inactive: the loop ends and the game keeps its state.
  view->set_visible(false);
  // No wait here: hiding the view must stop the loop immediately, or the copy taken next could be
  // out of date by a frame.
  EXPECT_FALSE(view->isLooping());
  const auto paused = game;
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(game, paused);
  view->set_visible(true);
  TALVO_WAIT_UNTIL(view->isLooping());
  // Compared with the copied phase, so it takes a real step after showing the view again, not just
  // the looping flag, to pass.
  TALVO_WAIT_UNTIL(game.runPhase > paused.runPhase);
}

} // namespace
