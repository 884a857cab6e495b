// What the overlay reports: presses, the stick, releases, and requests to
// edit or open the sheets.
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Joins the lambdas into one set of overloads, from which std::visit picks by the event's type. An
// event type that no lambda accepts fails to compile.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

} // namespace

void VirtualControllerSessionModel::handle(const VirtualControllerOverlayEvent& event) {
  using Event = VirtualControllerOverlayEvent;
  std::visit(Overloaded{
                 [&](const Event::ButtonChanged& button) {
                   if (button.isPressed) {
                     pressButton(button);
                     return;
                   }
                   // Unlike a press, a release doesn't ask canSendInput, so a button held when
                   // input becomes unavailable can still be let go. Turbo stops before the engine
                   // releases the source, as it does for ReleaseAll.
                   stopTurbo(button.sourceID);
                   engine.release(button.sourceID);
                 },
                 [&](const Event::JoystickChanged& stick) { moveStick(stick); },
                 [&](const Event::ReleaseAll& release) {
                   stopAllTurbo();
                   engine.releaseAll(controllerReleaseReason(release.reason));
                   // Read back from the engine after the release instead of just being cleared, so
                   // the list shows what the engine still reports as pressed. Sorting gives it a
                   // fixed order.
                   heldCodes_ = engine.pressedCodes();
                   std::sort(heldCodes_.begin(), heldCodes_.end());
                   publish();
                 },
                 [&](const Event::MappingRequested& request) { requestMapping(request.controlID); },
                 [&](const Event::DirectionModeRequested& request) {
                   // A request that arrives while expanded controls are off is dropped without an
                   // error; restoring the default layout follows the same rule.
                   if (expandedControlsEnabled_) setDirectionMode(request.mode);
                 },
                 [&](const Event::ButtonOrientationRequested& request) { setButtonOrientation(request.orientation); },
                 [&](const Event::LayoutViewportChanged& viewport) {
                   storeViewport(viewport.orientation, viewport.width, viewport.height);
                 },
                 [&](const Event::LayoutChanged& change) { applyLayoutChange(change.orientation, change.layout); },
                 [&](const Event::HideRequested&) { hide(); },
                 [&](const Event::EditRequested&) { beginLayoutEdit(); },
                 [&](const Event::OpacityRequested&) { setShowsOpacitySheet(true); },
                 [&](const Event::ProfilesRequested&) { showProfiles(); },
                 [&](const Event::SaveLayoutRequested&) { saveLayoutEdit(); },
                 [&](const Event::CancelLayoutRequested&) { cancelLayoutEditing(); },
                 [&](const Event::RestoreDefaultLayoutRequested&) {
                   if (expandedControlsEnabled_) resetProfileLayout();
                 },
             },
             event.value);
}

// The controlID picks the binding, but the press is made under the sourceID, and the later release
// has to bring the same sourceID to end it.
void VirtualControllerSessionModel::pressButton(const VirtualControllerOverlayEvent::ButtonChanged& event) {
  if (!canSendInput()) return;
  ControllerBinding binding;
  std::optional<double> turboRate;
  if (expandedControlsEnabled_) {
    const auto button =
        std::find_if(profile_.buttons.begin(), profile_.buttons.end(),
                     [&](const ControllerButtonProfile& candidate) { return candidate.id == event.controlID; });
    // An id that the profile doesn't hold is ignored quietly, for example when the button has just
    // been removed.
    if (button == profile_.buttons.end()) return;
    binding = button->binding;
    if (button->turboEnabled) turboRate = button->turboRate;
  } else {
    // Without expanded controls there is one button, bound to J whatever the profile says, and
    // turboRate stays empty.
    if (event.controlID != basicButtonID) return;
    binding = ControllerBinding{{ControllerKey::letter('j')}};
  }
  // In native mode pressNativeTurbo takes over the whole press, so this branch returns before
  // engine.press would press the same source again. Native buttons without turbo go the normal
  // way.
  if (isNativeMode() && turboRate) {
    if (auto pressed = pressNativeTurbo(event.controlID, event.sourceID, binding, *turboRate); !pressed)
      reportInputError(pressed.error());
    return;
  }
  if (auto pressed = engine.press(event.sourceID, binding); !pressed) {
    reportInputError(pressed.error());
    return;
  }
  // Reached only after the engine took the first press, so a failed press leaves no turbo running.
  if (turboRate) startTurbo(event.sourceID, binding, *turboRate);
}

void VirtualControllerSessionModel::moveStick(const VirtualControllerOverlayEvent::JoystickChanged& event) {
  // Has to come first: NaN is not equal to 0, so it would slip past the release test below and go
  // on to the engine.
  if (!std::isfinite(event.x) || !std::isfinite(event.y)) {
    reportInputError(ControllerInputError::of(ControllerInputError::Kind::invalidAxes));
    return;
  }
  // A centred stick counts as a release. It is handled before canSendInput so that the stick can
  // let go even while input is blocked.
  if (event.x == 0 && event.y == 0) {
    engine.release(event.sourceID);
    return;
  }
  if (!canSendInput()) return;
  // One of three ways fills the result. Without expanded controls x is dropped and only negative y
  // counts: -0.7 stays and 0.7 becomes 0. Otherwise the profile's direction mode chooses between
  // pad and stick, both with the profile's own bindings.
  ControllerInputEngine::Result result;
  if (!expandedControlsEnabled_)
    result = engine.setJoystick(event.sourceID, 0, std::min(event.y, 0.0), ControllerJoystickBindings::wasd(),
                                basicJoystickParameters);
  else if (profile_.directionMode == ControllerDirectionMode::dpad)
    result = engine.setDirectionPad(event.sourceID, event.x, event.y, profile_.joystickBindings);
  else
    result = engine.setJoystick(event.sourceID, event.x, event.y, profile_.joystickBindings,
                                profile_.joystickParameters);
  if (!result) reportInputError(result.error());
}
