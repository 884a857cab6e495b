/*
 * Merges two sources of held keys into one mask and hands it to the runtime. The on-screen
 * controller sends separate down and up transitions, while the desktop sends its whole mask each
 * time; each source keeps its own mask, so releasing a key in one does not release it in the
 * other. Both ways end in apply, and reset clears everything at once.
 */
#include "emulator/EmulatorSessionInput.h"

#include "controller/ControllerKey.h"
#include "emulator/EmulatorRuntime.h"
#include "emulator/EmulatorSystem.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <bit>

namespace emulator {
namespace {

std::uint32_t maskBit(ControllerConsoleButton button) {
  using B = ControllerConsoleButton;
  switch (button) {
  case B::up: return EmulatorKeyMask::up;
  case B::down: return EmulatorKeyMask::down;
  case B::left: return EmulatorKeyMask::left;
  case B::right: return EmulatorKeyMask::right;
  case B::a: return EmulatorKeyMask::a;
  case B::b: return EmulatorKeyMask::b;
  case B::l: return EmulatorKeyMask::l;
  case B::r: return EmulatorKeyMask::r;
  case B::start: return EmulatorKeyMask::start;
  case B::select: return EmulatorKeyMask::select;
  }
  return 0;
}

} // namespace

EmulatorSessionInput::EmulatorSessionInput(EmulatorRuntime& runtime, VirtualControllerSessionModel& controller,
                                           sigc::signal<void()>& changed, Gate acceptsDesktopInput)
    : runtime(runtime), controller(controller), changed(changed), acceptsDesktopInput(std::move(acceptsDesktopInput)) {}

void EmulatorSessionInput::applyControllerTransitions(const std::vector<ControllerKeyTransition>& transitions) {
  for (const auto& transition : transitions) {
    // Keys that stand for no console button are skipped and not counted.
    const auto button = ControllerKey{transition.code, transition.key, transition.location}.consoleButton();
    if (!button) continue;
    if (transition.kind == ControllerKeyTransition::Kind::down) {
      virtualControllerMask_ |= maskBit(*button);
      ++downs_;
    } else {
      virtualControllerMask_ &= ~maskBit(*button);
      ++ups_;
    }
  }
  apply();
}

void EmulatorSessionInput::setDesktopInputMask(std::uint32_t mask) {
  // A closed gate turns any mask into 0, so the next call also releases the desktop keys still
  // held, and counts them as ups.
  const std::uint32_t effective = acceptsDesktopInput() ? mask : 0;
  if (effective == desktopInputMask_) return;
  // Only changed bits count. Going from 0b0011 to 0b0110 adds one down (0b0100) and one up
  // (0b0001); the bit held in both adds nothing.
  downs_ += std::popcount(effective & ~desktopInputMask_);
  ups_ += std::popcount(desktopInputMask_ & ~effective);
  desktopInputMask_ = effective;
  apply();
}

void EmulatorSessionInput::apply() {
  keyMask_ = virtualControllerMask_ | desktopInputMask_;
  runtime.setKeys(keyMask_);
}

// The controller lets go first and the masks are cleared after it, so transitions it may send
// while releasing cannot leave a bit set.
void EmulatorSessionInput::reset() {
  controller.releaseAll(ControllerReleaseReason::rotation, "rotation");
  controller.beginSessionIfPossible();
  virtualControllerMask_ = 0;
  desktopInputMask_ = 0;
  keyMask_ = 0;
  runtime.setKeys(0);
  // The views learn of the new count through the signal below, so it must be raised before
  // emitting.
  ++desktopInputReset_;
  changed.emit();
}

} // namespace emulator
