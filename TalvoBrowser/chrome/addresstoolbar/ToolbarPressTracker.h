#pragma once
// Tells a tap from a held press on a toolbar button. The outcome is decided
// when the press ends, never while it is held: a press released before the
// long-press duration is a tap, one released after it is a long press, and a
// press that moved too far or was cancelled is neither.
#include <chrono>
#include <optional>

enum class ToolbarPressOutcome { tap, longPress };

struct ToolbarPressRules {
  std::chrono::milliseconds longPressDuration{550};
  double allowedMovement = 10; // points from where the press began
};

class ToolbarPressTracker {
public:
  enum class Phase { idle, pressed, abandoned };

  explicit ToolbarPressTracker(ToolbarPressRules rules = {}) : rules(rules) {}

  void press(std::chrono::milliseconds time, double x, double y);
  void move(double x, double y);
  void cancel();
  // The outcome of the press that ends now; nothing when none was held.
  std::optional<ToolbarPressOutcome> release(std::chrono::milliseconds time);

  Phase phase() const { return phase_; }

private:
  ToolbarPressRules rules;
  Phase phase_ = Phase::idle;
  std::chrono::milliseconds pressedAt{0};
  double startX = 0, startY = 0;
};
