#pragma once
// The error page's endless-runner game: a monkey on a ground line jumps over
// stones and stumps coming in from the right. A plain value: no timer, no
// drawing, nothing stored. Positions are on a fixed 1120 x 320 surface, y
// growing downward.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Uniform numbers in [0, 1], both ends possible: the game's only source of chance.
using MonkeyRunRandom = std::function<double()>;

// A generator seeded from the system's entropy source.
MonkeyRunRandom systemMonkeyRunRandom();

struct MonkeyRunGame {
  enum class Status { ready, running, gameOver };
  enum class ObstacleKind { stone, stump };

  struct Obstacle {
    int id = 0;
    ObstacleKind kind = ObstacleKind::stone;
    double positionX = 0; // left edge
    double width = 0;
    double height = 0;
    bool operator==(const Obstacle&) const = default;
  };

  struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    bool intersects(const Box& other) const;
  };

  struct Range {
    double lowest = 0, highest = 0;
    // `unit` in [0, 1] mapped onto the closed range.
    double at(double unit) const { return lowest + unit * (highest - lowest); }
  };

  static constexpr double surfaceWidth = 1120;
  static constexpr double surfaceHeight = 320;
  static constexpr double groundY = 280;
  static constexpr double monkeyX = 90;
  static constexpr double gravity = 2520;
  static constexpr double jumpVelocity = -780;
  static constexpr double jumpLift = 0.5;
  static constexpr double longestStep = 0.05;
  static constexpr double runPhaseRate = 10;
  static constexpr double groundPeriod = 80;
  static constexpr double landingTime = 0.14;
  static constexpr double spawnX = 1140;
  static constexpr Range spawnDelays{1, 2};
  static constexpr double startSpeed = 360;
  static constexpr double speedStep = 24;
  static constexpr int scorePerSpeedStep = 10;
  static constexpr Range stoneWidths{28, 38};
  static constexpr Range stoneHeights{24, 34};
  static constexpr Range stumpWidths{30, 38};
  static constexpr Range stumpHeights{42, 58};

  Status status = Status::ready;
  double monkeyY = groundY; // feet; smaller is higher
  double verticalVelocity = 0;
  double runPhase = 0;
  double landingProgress = 0; // 1 right after a landing, falls to 0
  double groundOffset = 0;    // in [0, groundPeriod)
  std::vector<Obstacle> obstacles;
  int score = 0;
  double spawnDelay = 0;
  double speed = startSpeed;
  int nextObstacleID = 0;

  bool operator==(const MonkeyRunGame&) const = default;

  // The only input: starts a ready or finished game, makes a running monkey
  // jump when it stands on the ground and is not still landing.
  void handleTap();
  void start();
  // Advances a running game by the time since the last step (capped at longestStep).
  void step(double deltaTime, const MonkeyRunRandom& random);
  void advanceObstacles(double deltaTime, const MonkeyRunRandom& random);
  void spawnObstacle(const MonkeyRunRandom& random);
  bool hitsObstacle() const;

  bool isOnGround() const { return monkeyY >= groundY; }
  // Hit boxes, already shrunk.
  Box monkeyHitBox() const;
  static Box obstacleHitBox(const Obstacle& obstacle);
};

std::string_view toRaw(MonkeyRunGame::Status status);
std::optional<MonkeyRunGame::Status> monkeyRunStatusFromRaw(std::string_view raw);
