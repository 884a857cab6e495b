/*
 * Converts the overlay's types to and from JSON and supplies its default layouts and the list of
 * buttons to show. The coders nest: layouts encode a layout per orientation, and each layout
 * encodes a joystick placement and a map of button placements. Each encoder and its decoder must
 * use the same key names, or what one writes the other cannot read.
 */
#include "virtualcontroller/VirtualControllerOverlayTypes.h"

#include <set>

#include "controller/ControllerCoding.h"
#include "virtualcontroller/VirtualControllerLocalization.h"

std::string_view toRaw(VirtualControllerOverlayOrientation orientation) {
  return orientation == VirtualControllerOverlayOrientation::portrait ? "portrait" : "landscape";
}

// The match is exact and case-sensitive, so "Portrait" gives none.
std::optional<VirtualControllerOverlayOrientation> overlayOrientationFromRaw(std::string_view raw) {
  if (raw == "portrait") return VirtualControllerOverlayOrientation::portrait;
  if (raw == "landscape") return VirtualControllerOverlayOrientation::landscape;
  return std::nullopt;
}

std::string_view toRaw(VirtualControllerOverlayConfiguration::Mode mode) {
  return mode == VirtualControllerOverlayConfiguration::Mode::playing ? "playing" : "editing";
}

const VirtualControllerOverlayLayout& VirtualControllerOverlayLayouts::layout(
    VirtualControllerOverlayOrientation orientation) const {
  return orientation == VirtualControllerOverlayOrientation::portrait ? portrait : landscape;
}

// Both orientations start from the same layout. Values are given as x, y and diameter, so the
// joystick sits at 0.18, 0.8 with diameter 132, and the single button "j" at 0.84, 0.8 with 56.
VirtualControllerOverlayLayouts VirtualControllerOverlayConfiguration::defaultLayouts() {
  VirtualControllerOverlayLayout layout;
  layout.joystick = {0.18, 0.8, 132};
  layout.buttons["j"] = {0.84, 0.8, 56};
  return {layout, layout};
}

std::string VirtualControllerOverlayConfiguration::systemLanguageTag() {
  return VirtualControllerLocalization::systemLanguageTag();
}

std::vector<VirtualControllerOverlayButton> VirtualControllerOverlayConfiguration::visibleButtons() const {
  // The basic controls show one button, however many the configuration lists.
  const std::size_t limit = allowsExpandedControls ? maximumExpandedButtons : 1;
  std::vector<VirtualControllerOverlayButton> shown;
  // The views point into the configuration's own buttons, which do not change here; views into the
  // growing result could be left dangling when it reallocates.
  std::set<std::string_view> seen;
  for (const auto& button : buttons) {
    // The limit counts buttons shown, not those skipped. For ids "", "j", "j", "k" the basic
    // controls give "j" and the expanded ones "j", "k".
    if (shown.size() == limit) break;
    if (button.id.empty() || button.id.size() > maximumButtonIDBytes) continue;
    // Of buttons with the same id the first in the list wins, and the list order is kept.
    if (!seen.insert(button.id).second) continue;
    shown.push_back(button);
  }
  return shown;
}

// Written as a bare string, not an object, which is the form the decoder below matches against the
// raw names.
foundation::Json jsonEncode(const foundation::JsonEncoder&, const VirtualControllerOverlayOrientation& value) {
  return foundation::Json(std::string(toRaw(value)));
}

VirtualControllerOverlayOrientation jsonDecode(const foundation::JsonDecoder& decoder,
                                               std::type_identity<VirtualControllerOverlayOrientation>) {
  return controllercoding::decodeRaw(decoder, &overlayOrientationFromRaw);
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const VirtualControllerOverlayPlacement& value) {
  auto object = encoder.object();
  object.encode("x", value.x);
  object.encode("y", value.y);
  object.encode("diameter", value.diameter);
  return object.take();
}

VirtualControllerOverlayPlacement jsonDecode(const foundation::JsonDecoder& decoder,
                                             std::type_identity<VirtualControllerOverlayPlacement>) {
  // The values fill the struct by position, so their order here must follow its members: x, y,
  // diameter. A swap would still compile, as all three are doubles.
  return {decoder.decode<double>("x"), decoder.decode<double>("y"), decoder.decode<double>("diameter")};
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const VirtualControllerOverlayLayout& value) {
  auto object = encoder.object();
  object.encode("joystick", value.joystick);
  // Written as a map from button id to placement, so a layout holds one placement per id.
  object.encode("buttons", value.buttons);
  return object.take();
}

VirtualControllerOverlayLayout jsonDecode(const foundation::JsonDecoder& decoder,
                                          std::type_identity<VirtualControllerOverlayLayout>) {
  return {decoder.decode<VirtualControllerOverlayPlacement>("joystick"),
          decoder.decode<std::map<std::string, VirtualControllerOverlayPlacement>>("buttons")};
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const VirtualControllerOverlayLayouts& value) {
  auto object = encoder.object();
  object.encode("portrait", value.portrait);
  object.encode("landscape", value.landscape);
  return object.take();
}

// Portrait must come first, as both members have the same type and swapped lines would exchange
// the layouts unnoticed.
VirtualControllerOverlayLayouts jsonDecode(const foundation::JsonDecoder& decoder,
                                           std::type_identity<VirtualControllerOverlayLayouts>) {
  return {decoder.decode<VirtualControllerOverlayLayout>("portrait"),
          decoder.decode<VirtualControllerOverlayLayout>("landscape")};
}
