/*
 * Plays a MonkeyRunGame by hand, without a window or clock, and checks its rules, its score line,
 * its stored best score and its drawing. A tap turns a ready game into a running one; step() or
 * advanceObstacles() then moves time on by a given number of seconds, with random draws taken from
 * a fixed list. Games are plain values that can be copied and compared whole, so many tests take a
 * copy, act, and check that nothing or everything matches. The drawing tests paint such a game
 * into an in-memory image and read single pixels back.
 */
#include <gtest/gtest.h>

#include <cairomm/surface.h>

#include <cmath>
#include <vector>

#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"
#include "web/game/MonkeyRunBestScore.h"
#include "web/game/MonkeyRunDrawing.h"
#include "web/game/MonkeyRunGame.h"
#include "web/game/TalvoMonkeyRunView.h"

namespace {

using Game = MonkeyRunGame;
using Status = Game::Status;
using Kind = Game::ObstacleKind;

// Hands out the given numbers in turn, over and over.
MonkeyRunRandom sequence(std::vector<double> values) {
  // The position sits behind a shared pointer because the lambda's call operator is const and
  // could not change a captured number. Copies of the returned function therefore go on from one
  // common position. The list must not be empty, as its size is the divisor: with four values, the
  // fifth call gives the first again.
  auto index = std::make_shared<std::size_t>(0);
  return [values = std::move(values), index] { return values[(*index)++ % values.size()]; };
}

// With one value the position does not matter, so tests can share this source without affecting
// one another.
const MonkeyRunRandom middle = sequence({0.5});

// The first tap only starts the run. A jump takes a second tap, which is why the jump tests tap
// again after this.
Game running() {
  Game game;
  game.handleTap();
  return game;
}

// A running game with no spawn due for a long while.
Game quietRunning() {
  // 100 seconds outlasts every loop that uses this; the longest is 200 steps of 0.016 s, or 3.2 s.
  Game game = running();
  game.spawnDelay = 100;
  return game;
}

// x is the left edge, so with the default width the obstacle ends at x + 30.
Game::Obstacle obstacle(int id, double x, double width = 30, double height = 30, Kind kind = Kind::stone) {
  return Game::Obstacle{id, kind, x, width, height};
}

TEST(MonkeyRunGame, TheFirstStepSpawnsAndMovesTheFirstObstacle) {
  Game game = running();
  // The draws are used in the order kind, width, height, next delay. The new obstacle already
  // moves in the step that spawns it: 360 units a second for 0.016 s is 5.76, which takes it from
  // 1140 to 1134.24.
  game.step(0.016, sequence({0.2, 0.0, 1.0, 0.25}));
  ASSERT_EQ(game.obstacles.size(), 1u);
  const auto& first = game.obstacles[0];
  EXPECT_EQ(first.kind, Kind::stone);
  EXPECT_DOUBLE_EQ(first.width, 28);  // lowest of 28 ... 38
  EXPECT_DOUBLE_EQ(first.height, 34); // highest of 24 ... 34
  EXPECT_NEAR(first.positionX, 1134.24, 1e-9);
  EXPECT_DOUBLE_EQ(game.spawnDelay, 1.25);
  EXPECT_EQ(first.id, 0);
  EXPECT_EQ(game.nextObstacleID, 1);
  EXPECT_NEAR(game.runPhase, 0.16, 1e-12);
}

TEST(MonkeyRunGame, KindsAndSizesCoverTheirClosedRanges) {
  // 0.49 and 0.5 sit on either side of the switch from stone to stump. Draws of 0.0 and 1.0 must
  // both give the end values themselves, for each kind's own ranges.
  struct Case {
    std::vector<double> draws; // kind, width, height
    Kind kind;
    double width, height;
  };
  const std::vector<Case> cases{
      {{0.0, 0.0, 0.0}, Kind::stone, 28, 24},
      {{0.49, 1.0, 1.0}, Kind::stone, 38, 34},
      {{0.5, 0.0, 0.0}, Kind::stump, 30, 42},
      {{1.0, 1.0, 1.0}, Kind::stump, 38, 58},
  };
  for (const auto& c : cases) {
    Game game = running();
    // Spawning directly, without step(), leaves the obstacle unmoved, so its position can be
    // compared with spawnX exactly.
    game.spawnObstacle(sequence(c.draws));
    ASSERT_EQ(game.obstacles.size(), 1u);
    EXPECT_EQ(game.obstacles[0].kind, c.kind);
    EXPECT_DOUBLE_EQ(game.obstacles[0].width, c.width);
    EXPECT_DOUBLE_EQ(game.obstacles[0].height, c.height);
    EXPECT_DOUBLE_EQ(game.obstacles[0].positionX, Game::spawnX);
  }
}

TEST(MonkeyRunGame, AStalledStepCountsAsTheLongestStep) {
  Game stalled = running();
  Game capped = running();
  stalled.handleTap(); // in the air too
  capped.handleTap();
  // Each game gets its own sequence object. A shared one would hand the second game later draws,
  // and the two could differ for that reason alone.
  stalled.step(1.0, sequence({0.3, 0.6, 0.9}));
  capped.step(Game::longestStep, sequence({0.3, 0.6, 0.9}));
  EXPECT_EQ(stalled, capped);
  stalled.step(1e9, middle);
  capped.step(Game::longestStep, middle);
  EXPECT_EQ(stalled, capped);
}

// The tap itself lifts the monkey off the ground, so the loop below is entered before a single
// step has been made. y grows downwards, hence the minimum for the highest point.
TEST(MonkeyRunGame, AJumpRisesAbout120AndLandsExactlyOnTheGround) {
  Game game = quietRunning();
  game.handleTap();
  EXPECT_DOUBLE_EQ(game.monkeyY, Game::groundY - Game::jumpLift);
  EXPECT_DOUBLE_EQ(game.verticalVelocity, Game::jumpVelocity);
  double highest = game.monkeyY;
  double airborne = 0;
  constexpr double dt = 0.001;
  while (!game.isOnGround()) {
    game.step(dt, middle);
    airborne += dt;
    highest = std::min(highest, game.monkeyY);
    ASSERT_LT(airborne, 2) << "never landed";
  }
  // Rise is v² / 2g: 780² / 5040 is about 120.7. Time in the air is 2v / g: 1560 / 2520 is about
  // 0.62 s. The tolerances leave room for moving in steps of 1 ms.
  EXPECT_NEAR(Game::groundY - highest, 780.0 * 780 / (2 * 2520), 1.5);
  EXPECT_NEAR(airborne, 0.62, 0.01);
  // Compared exactly: landing has to put the monkey on the ground line and stop it, not leave it a
  // fraction off. It also starts the landing dip at 1.
  EXPECT_EQ(game.monkeyY, Game::groundY);
  EXPECT_EQ(game.verticalVelocity, 0);
  EXPECT_EQ(game.landingProgress, 1);
}

TEST(MonkeyRunGame, TapsInTheAirOrWhileLandingChangeNothing) {
  Game game = quietRunning();
  game.handleTap();
  game.step(0.02, middle);
  const Game inAir = game;
  game.handleTap();
  EXPECT_EQ(game, inAir);

  while (!game.isOnGround()) game.step(0.02, middle);
  ASSERT_EQ(game.landingProgress, 1);
  game.step(0.035, middle); // half the landing time, in two steps under the cap
  game.step(0.035, middle);
  EXPECT_NEAR(game.landingProgress, 0.5, 1e-9);
  const Game landing = game;
  game.handleTap();
  EXPECT_EQ(game, landing);
  // 0.07 s of the landing remain and these two steps cover 0.1 s, so the progress must stop at 0
  // and not run below it.
  game.step(0.05, middle);
  game.step(0.05, middle);
  EXPECT_EQ(game.landingProgress, 0);
  game.handleTap();
  EXPECT_LT(game.verticalVelocity, 0) << "jumps again once landed";
}

TEST(MonkeyRunGame, TheLandingDipLowersTheTopOfTheMonkeysBoxOnly) {
  Game game = running();
  // Sets the deepest dip by hand, with no jump needed. The box spans x 75 to 105, and its bottom
  // stays 7 above the ground while the top comes down.
  game.landingProgress = 1;
  const auto box = game.monkeyHitBox();
  EXPECT_DOUBLE_EQ(box.x, 75);
  EXPECT_DOUBLE_EQ(box.width, 30);
  EXPECT_DOUBLE_EQ(box.y, 215);
  EXPECT_DOUBLE_EQ(box.y + box.height, Game::groundY - 7);
}

TEST(MonkeyRunGame, AnObstacleCountsOnceItIsWhollyLeftOfTheSurface) {
  // 360 x 1/32 s = 11.25 units: exact in binary, so the edge lands on 0 exactly.
  constexpr double dt = 1.0 / 32;
  Game game = quietRunning();
  // The right edge starts at 11.25. The first step brings it to exactly 0, which does not count
  // yet; the obstacle is dropped and scored only once the edge is below 0.
  game.obstacles = {obstacle(0, -30 + 11.25)};
  game.advanceObstacles(dt, middle);
  ASSERT_EQ(game.obstacles.size(), 1u);
  EXPECT_EQ(game.obstacles[0].positionX + game.obstacles[0].width, 0);
  EXPECT_EQ(game.score, 0);
  game.advanceObstacles(dt, middle);
  EXPECT_TRUE(game.obstacles.empty());
  EXPECT_EQ(game.score, 1);
}

TEST(MonkeyRunGame, SpeedRisesOnceForEachTenCrossed) {
  // Each ten crossed adds 24 to the current speed. 9 + 2 crosses ten once, while 9 + 11 crosses
  // ten and twenty and gives 360 + 48 = 408. The 19 + 1 row starts at 360 and ends at 384, so the
  // speed is not worked out from the score.
  struct Case {
    int scoreBefore;
    int passing;
    double speedAfter;
  };
  const std::vector<Case> cases{
      {8, 1, 360}, {9, 1, 384}, {9, 2, 384}, {19, 1, 384}, {9, 11, 408},
  };
  for (const auto& c : cases) {
    Game game = quietRunning();
    game.score = c.scoreBefore;
    // A right edge at 1 moves 3.6 units in 0.01 s, so all of these pass in the same call.
    for (int i = 0; i < c.passing; ++i) game.obstacles.push_back(obstacle(i, -29));
    game.obstacles.push_back(obstacle(99, 600)); // stays, in order
    game.advanceObstacles(0.01, middle);
    EXPECT_EQ(game.score, c.scoreBefore + c.passing);
    EXPECT_DOUBLE_EQ(game.speed, c.speedAfter) << c.scoreBefore << " + " << c.passing;
    ASSERT_EQ(game.obstacles.size(), 1u);
    EXPECT_EQ(game.obstacles[0].id, 99);
  }
  // 19 -> 20 from a game already at 384.
  Game game = quietRunning();
  game.score = 19;
  game.speed = 384;
  game.obstacles = {obstacle(0, -29)};
  game.advanceObstacles(0.01, middle);
  EXPECT_DOUBLE_EQ(game.speed, 408);
}

TEST(MonkeyRunGame, AHitEndsTheRunButKeepsThePictureAndThePassedObstacle) {
  Game game = quietRunning();
  game.nextObstacleID = 7;
  // One step does both: the first obstacle leaves and scores, while the stump moves to 76.4,
  // inside the monkey's box. The point must count although the run ends in that step.
  game.obstacles = {obstacle(5, -29), obstacle(6, 80, 30, 40, Kind::stump)};
  game.step(0.01, middle);
  EXPECT_EQ(game.status, Status::gameOver);
  EXPECT_EQ(game.score, 1);
  ASSERT_EQ(game.obstacles.size(), 1u);
  const Game over = game;
  game.step(0.05, middle);
  EXPECT_EQ(game, over) << "a finished game does not step";

  // A tap after the end goes straight to a new running game, not back to ready.
  game.handleTap();
  EXPECT_EQ(game.status, Status::running);
  EXPECT_TRUE(game.obstacles.empty());
  EXPECT_EQ(game.score, 0);
  EXPECT_EQ(game.speed, Game::startSpeed);
  // Makes a spawn due at once, so the next step shows which identifier the new run hands out.
  game.spawnDelay = 0;
  const int nextID = game.nextObstacleID;
  game.step(0.01, middle);
  ASSERT_EQ(game.obstacles.size(), 1u);
  EXPECT_EQ(nextID, 7);
  EXPECT_EQ(game.obstacles[0].id, 7) << "identifiers continue across runs";
}

TEST(MonkeyRunGame, AReadyGameNeitherStepsNorHits) {
  Game game;
  // Placed over the monkey: in a running game this would be a hit.
  game.obstacles = {obstacle(0, 80)};
  const Game before = game;
  game.step(0.05, middle);
  EXPECT_EQ(game, before);
  EXPECT_EQ(toRaw(Status::gameOver), "gameOver");
  EXPECT_EQ(monkeyRunStatusFromRaw("running"), Status::running);
  EXPECT_EQ(monkeyRunStatusFromRaw("paused"), std::nullopt);
}

TEST(MonkeyRunGame, AJumpClearsALowStoneThatWouldOtherwiseEndTheRun) {
  // The stone moves 5.76 a frame and is first below 170 at 167.84, after 16 frames. It is gone
  // about 0.55 s later, before the jump of 0.62 s ends, so the taps repeated on the frames between
  // find the monkey in the air and do nothing.
  auto runInto = [](bool jump) {
    Game game = quietRunning();
    game.obstacles = {obstacle(0, 260, 28, 24)};
    for (int i = 0; i < 200 && game.status == Status::running; ++i) {
      // Jump when the stone is close, as a player would.
      if (jump && game.obstacles.size() == 1 && game.obstacles[0].positionX < 170) game.handleTap();
      game.step(0.016, middle);
      if (game.obstacles.empty()) break;
    }
    return game;
  };
  EXPECT_EQ(runInto(false).status, Status::gameOver);
  const Game cleared = runInto(true);
  EXPECT_EQ(cleared.status, Status::running);
  EXPECT_EQ(cleared.score, 1);
}

// ---- Score line and best score ------------------------------------------------

TEST(MonkeyRunHUD, ReadsZeroBeforeTheFirstRunThenScoreAndBest) {
  // A ready game shows a bare zero whatever the best score is. Later, numbers are padded to four
  // digits but never cut, as the six-digit case shows.
  Game ready;
  Game game = running();
  EXPECT_EQ(monkeyRunHUDText(ready, 12), "0");
  EXPECT_EQ(monkeyRunHUDText(game, 12), "SCORE 0000   BEST 0012");
  game.score = 7;
  EXPECT_EQ(monkeyRunHUDText(game, 12), "SCORE 0007   BEST 0012");
  game.score = 123456;
  game.status = Status::gameOver;
  EXPECT_EQ(monkeyRunHUDText(game, 123456), "SCORE 123456   BEST 123456");
}

TEST(MonkeyRunBestScore, AnythingButAWholeNumberReadsAsZero) {
  // The temporary home comes first, then the reset, and only then the reference to the defaults.
  // The closing reset runs while that home still exists.
  testsupport::TempTalvoHome home;
  runtime::UserDefaults::resetStandard();
  auto& defaults = runtime::UserDefaults::standard();
  const std::string key = MonkeyRunBestScore::defaultsKey;
  EXPECT_EQ(key, "talvo.web-error.monkey-best.v1");
  EXPECT_EQ(MonkeyRunBestScore::stored(), 0);
  defaults.setString(key, "twelve");
  EXPECT_EQ(MonkeyRunBestScore::stored(), 0);
  // A fraction reads as zero and is not cut down to 12; negative numbers and other JSON types read
  // as zero too.
  defaults.setDouble(key, 12.5);
  EXPECT_EQ(MonkeyRunBestScore::stored(), 0);
  defaults.setInteger(key, -4);
  EXPECT_EQ(MonkeyRunBestScore::stored(), 0);
  defaults.setJson(key, nlohmann::json::array({1}));
  EXPECT_EQ(MonkeyRunBestScore::stored(), 0);
  MonkeyRunBestScore::store(21);
  EXPECT_EQ(MonkeyRunBestScore::stored(), 21);
  runtime::UserDefaults::resetStandard();
}

// ---- Drawing ------------------------------------------------------------------

struct Canvas {
  // The image is at least 1 x 1 so there is a pixel to look at, while width and height keep the
  // requested zero for the drawing call.
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  int width, height;
  Canvas(int w, int h)
      : surface(Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, std::max(w, 1), std::max(h, 1))), width(w),
        height(h) {}
  void draw(const Game& game, const MonkeyRunColors& colors) {
    auto cr = Cairo::Context::create(surface);
    drawMonkeyRunScene(cr, game, width, height, colors);
    // Cairo needs a flush before the pixel memory is read directly.
    surface->flush();
  }
  // ARGB32 in native order: B, G, R, A on little-endian machines.
  std::uint32_t pixel(int x, int y) const {
    // Rows are found by the stride in bytes, which may be more than four times the width.
    const auto* row = surface->get_data() + static_cast<std::ptrdiff_t>(y) * surface->get_stride();
    return reinterpret_cast<const std::uint32_t*>(row)[x];
  }
  int alpha(int x, int y) const { return static_cast<int>(pixel(x, y) >> 24); }
  // A new image surface starts as all zeros, so one non-zero pixel means something was drawn.
  bool isBlank() const {
    for (int y = 0; y < surface->get_height(); ++y)
      for (int x = 0; x < surface->get_width(); ++x)
        if (pixel(x, y) != 0) return false;
    return true;
  }
};

const MonkeyRunColors blackOnWhite{Gdk::RGBA("black"), Gdk::RGBA("white")};

TEST(MonkeyRunDrawing, NothingIsDrawnOnAZeroSizedSurface) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 160}, {560, 0}, {0, 0}}) {
    Canvas canvas(w, h);
    canvas.draw(running(), blackOnWhite);
    EXPECT_TRUE(canvas.isBlank()) << w << "x" << h;
  }
}

TEST(MonkeyRunDrawing, AReadyGameShowsOnlyTheBorderAndARunShowsGroundMonkeyAndObstacles) {
  // Half the logical size of 1120 x 320, so each pixel stands for two units: (280, 140) is the
  // ground line at (560, 280), and (45, 120) lies on the monkey at (90, 240).
  Canvas ready(560, 160);
  ready.draw(Game(), blackOnWhite);
  EXPECT_EQ(ready.alpha(280, 0), 255);   // top border: logical y 0 ... 4
  EXPECT_EQ(ready.alpha(280, 159), 255); // bottom border
  EXPECT_EQ(ready.alpha(280, 140), 0);   // no ground yet
  EXPECT_EQ(ready.alpha(45, 120), 0);    // no monkey

  // At the logical size one pixel is one unit.
  Game game = running();
  game.obstacles = {obstacle(0, 600, 30, 50, Kind::stump)};
  Canvas run(1120, 320);
  run.draw(game, blackOnWhite);
  EXPECT_EQ(run.alpha(1000, 280), 255); // ground line
  EXPECT_EQ(run.alpha(90, 244), 255);   // the monkey's body
  EXPECT_EQ(run.alpha(615, 260), 255);  // the stump's trunk
  // Ink and paper are both opaque, so alpha cannot tell them apart; here the whole pixel is
  // compared.
  EXPECT_EQ(run.pixel(91, 212), 0xffffffffu) << "the face is paper over the head";
  EXPECT_EQ(run.pixel(618, 231), 0xffffffffu) << "the stump's cut face is paper";
  EXPECT_EQ(run.alpha(800, 200), 0); // open sky stays clear
}

TEST(MonkeyRunDrawing, ANarrowSurfaceSqueezesTheScene) {
  Game game = running();
  // Width and height scale separately, x by a quarter and y by a half. Pixel (22, 122) is (88,
  // 244) in logical units, on the monkey; pixel 40 is x 160, to the right of it.
  Canvas narrow(280, 160);
  narrow.draw(game, blackOnWhite);
  EXPECT_EQ(narrow.alpha(279, 0), 255);  // the border spans the full width
  EXPECT_EQ(narrow.alpha(22, 122), 255); // the monkey at a quarter of its logical x
  EXPECT_EQ(narrow.alpha(40, 122), 0);
}

} // namespace
