#pragma once
// How an applied page turn is shown: at once, a new page sliding in over the
// fading old one (cover), or pages moving up or down (vertical).
#include <chrono>

#include "reader/layout/ReaderPagePosition.h"

namespace reader {

enum class ReaderPageTransition { none, cover, vertical };

struct ReaderPageTransitionTiming {
  static constexpr std::chrono::milliseconds cover{240};
  static constexpr std::chrono::milliseconds vertical{280};
};

// The transition of an animated turn in a mode (curl turns on its own surface).
constexpr ReaderPageTransition pageTransition(ReaderPageTurnMode mode) {
  switch (mode) {
  case ReaderPageTurnMode::cover: return ReaderPageTransition::cover;
  case ReaderPageTurnMode::vertical: return ReaderPageTransition::vertical;
  default: return ReaderPageTransition::none;
  }
}

// Ease-out and ease-in-out over 0...1.
double easeOut(double t);
double easeInOut(double t);

} // namespace reader
