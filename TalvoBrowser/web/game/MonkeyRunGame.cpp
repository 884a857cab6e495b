/*
 * Runs the game's rules in time steps, with no drawing and no clock of its own. handleTap() starts
 * a run or a jump; step() moves the figure, then the obstacles, then tests for a hit, which stops
 * everything until the next tap. y grows downwards, so a figure in the air has a monkeyY below
 * groundY and a negative speed while rising. Chance comes in through the random argument, so a
 * fixed sequence gives a repeatable run.
 */
#include "web/game/MonkeyRunGame.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

MonkeyRunRandom systemMonkeyRunRandom() {
  // Shared, so that copies of the returned function draw from one sequence and keep the engine
  // alive.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] {
    // generate_canonical gives [0, 1); the closed upper end matters for nothing but the contract.
    return std::generate_canonical<double, 32>(*engine);
  };
}

bool MonkeyRunGame::Box::intersects(const Box& other) const {
  // Rectangles that only touch along an edge do not intersect.
  return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height &&
         width > 0 && height > 0 && other.width > 0 && other.height > 0;
}

void MonkeyRunGame::handleTap() {
  switch (status) {
  case Status::ready:
  case Status::gameOver: start(); return;
  case Status::running:
    // No jump in the air or while still landing, and no tap kept for later.
    if (!isOnGround() || landingProgress > 0) return;
    verticalVelocity = jumpVelocity;
    monkeyY -= jumpLift;
    return;
  }
}

void MonkeyRunGame::start() {
  status = Status::running;
  monkeyY = groundY;
  verticalVelocity = 0;
  runPhase = 0;
  landingProgress = 0;
  groundOffset = 0;
  obstacles.clear();
  score = 0;
  // With no delay left, the first step brings an obstacle.
  spawnDelay = 0;
  speed = startSpeed;
  // nextObstacleID keeps counting across runs.
}

void MonkeyRunGame::step(double deltaTime, const MonkeyRunRandom& random) {
  if (status != Status::running) return;
  // After a stall only longestStep is played, which limits how far things move between two hit
  // tests.
  const double dt = std::min(deltaTime, longestStep);
  runPhase += runPhaseRate * dt;
  groundOffset = std::fmod(groundOffset + speed * dt, groundPeriod);
  if (monkeyY < groundY || verticalVelocity < 0) {
    // The speed changes first and the move uses the new value; swapping the two lines would alter
    // the jump's height.
    verticalVelocity += gravity * dt;
    monkeyY += verticalVelocity * dt;
    if (monkeyY >= groundY) {
      monkeyY = groundY;
      verticalVelocity = 0;
      // Blocks the next jump until it has run down to 0 over landingTime, beginning with the step
      // after this one.
      landingProgress = 1;
    }
  } else if (landingProgress > 0) {
    landingProgress = std::max(0.0, landingProgress - dt / landingTime);
  }
  advanceObstacles(dt, random);
  // The last picture stays: nothing is undone on a hit.
  if (hitsObstacle()) status = Status::gameOver;
}

void MonkeyRunGame::advanceObstacles(double deltaTime, const MonkeyRunRandom& random) {
  spawnDelay -= deltaTime;
  if (spawnDelay <= 0) {
    spawnObstacle(random);
    // Replaces the delay instead of adding to it, so overshot time is dropped and a step spawns at
    // most one obstacle.
    spawnDelay = spawnDelays.at(random());
  }
  for (auto& obstacle : obstacles) obstacle.positionX -= speed * deltaTime;
  // An obstacle leaves, and scores, once its right edge is past the left border.
  const auto passed = std::erase_if(obstacles, [](const Obstacle& o) { return o.positionX + o.width < 0; });
  if (passed == 0) return;
  const int old = score;
  score += static_cast<int>(passed);
  // Counts the thresholds crossed, so two obstacles leaving together cannot skip one: with a step
  // of 10, going from 9 to 11 gives 1.
  const int tens = score / scorePerSpeedStep - old / scorePerSpeedStep;
  if (tens > 0) speed += speedStep * tens;
}

void MonkeyRunGame::spawnObstacle(const MonkeyRunRandom& random) {
  // Kind, width and height are drawn in this order, and the caller then draws the delay; another
  // order would change the run a given sequence produces.
  const ObstacleKind kind = random() < 0.5 ? ObstacleKind::stone : ObstacleKind::stump;
  const bool stone = kind == ObstacleKind::stone;
  const double width = (stone ? stoneWidths : stumpWidths).at(random());
  const double height = (stone ? stoneHeights : stumpHeights).at(random());
  obstacles.push_back(Obstacle{nextObstacleID, kind, spawnX, width, height});
  ++nextObstacleID;
}

MonkeyRunGame::Box MonkeyRunGame::monkeyHitBox() const {
  // The unshrunk box is x 72, y monkeyY - 78 + 10 L, 36 x (74 - 10 L); 3 off every side.
  constexpr double shrink = 3;
  // Only the top edge sinks; the bottom stays at monkeyY - 7. Standing, the box is 68 high, and
  // right after a landing 58.
  const double dip = 10 * landingProgress;
  return Box{72 + shrink, monkeyY - 78 + dip + shrink, 36 - 2 * shrink, 74 - dip - 2 * shrink};
}

MonkeyRunGame::Box MonkeyRunGame::obstacleHitBox(const Obstacle& o) {
  constexpr double sideShrink = 2;
  constexpr double endShrink = 1;
  // An obstacle at x 100, 30 wide and 50 high, counts from x 102 to 128 and from 1 to 49 above the
  // ground.
  return Box{o.positionX + sideShrink, groundY - o.height + endShrink, o.width - 2 * sideShrink,
             o.height - 2 * endShrink};
}

bool MonkeyRunGame::hitsObstacle() const {
  const Box monkey = monkeyHitBox();
  return std::any_of(obstacles.begin(), obstacles.end(),
                     [&](const Obstacle& o) { return obstacleHitBox(o).intersects(monkey); });
}

std::string_view toRaw(MonkeyRunGame::Status status) {
  // Without a default case the compiler can warn when a status is added.
  switch (status) {
  case MonkeyRunGame::Status::ready: return "ready";
  case MonkeyRunGame::Status::running: return "running";
  case MonkeyRunGame::Status::gameOver: return "gameOver";
  }
  return "ready";
}

std::optional<MonkeyRunGame::Status> monkeyRunStatusFromRaw(std::string_view raw) {
  // Comparing through toRaw() keeps both directions in agreement; a new status has to join this
  // list too.
  for (auto status : {MonkeyRunGame::Status::ready, MonkeyRunGame::Status::running, MonkeyRunGame::Status::gameOver})
    if (toRaw(status) == raw) return status;
  return std::nullopt;
}
