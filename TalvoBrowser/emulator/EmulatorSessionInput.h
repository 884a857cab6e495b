#pragma once
// A game session's keys: the on-screen controller's and the desktop's merged
// into the one mask the engine reads, with the presses counted for the
// validation report. Main thread only.
#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "controller/ControllerInputEngine.h"

class VirtualControllerSessionModel;

namespace emulator {

class EmulatorRuntime;

class EmulatorSessionInput final {
public:
  // Whether desktop keys reach the game now; held keys are dropped otherwise.
  using Gate = std::function<bool()>;

  EmulatorSessionInput(EmulatorRuntime& runtime, VirtualControllerSessionModel& controller,
                       sigc::signal<void()>& changed, Gate acceptsDesktopInput);

  std::uint32_t keyMask() const { return keyMask_; }
  std::uint32_t virtualControllerMask() const { return virtualControllerMask_; }
  std::uint32_t desktopInputMask() const { return desktopInputMask_; }
  // Grows with each reset, so the desktop key layer lets go of what it holds.
  std::int64_t desktopInputReset() const { return desktopInputReset_; }
  std::int64_t downs() const { return downs_; }
  std::int64_t ups() const { return ups_; }

  void setDesktopInputMask(std::uint32_t mask);
  void applyControllerTransitions(const std::vector<ControllerKeyTransition>& transitions);
  // Lets go of every key, the controller's too.
  void reset();

private:
  void apply();

  EmulatorRuntime& runtime;
  VirtualControllerSessionModel& controller;
  sigc::signal<void()>& changed;
  Gate acceptsDesktopInput;
  std::uint32_t keyMask_ = 0;
  std::uint32_t virtualControllerMask_ = 0;
  std::uint32_t desktopInputMask_ = 0;
  std::int64_t desktopInputReset_ = 0;
  std::int64_t downs_ = 0;
  std::int64_t ups_ = 0;
};

} // namespace emulator
