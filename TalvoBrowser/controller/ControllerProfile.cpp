/*
 * Converts controller profiles and their enums to and from JSON, and decides whether a profile is
 * consistent as a whole. The decoders here fill in fields and supply defaults for some absent
 * ones, but call no isValid(), so validity is a separate step after decoding.
 * ControllerProfile::isValid() gathers the button ids first, holds both layouts against that one
 * set, and then tests the bound keys against the profile's scope. The name tables serve both
 * toRaw() and the parsers, so text written by one is read back by the other.
 */
#include "controller/ControllerProfile.h"

#include <cmath>

#include "controller/ControllerCoding.h"
#include "controller/ControllerText.h"

namespace {

// Turns the position of a matching name into the enumerator with that number, the reverse of the
// indexing in toRaw(). It works only while the enumerators count up from 0 in table order. An
// unknown name gives nothing, and the comparison is case-sensitive.
template <class E, std::size_t N>
std::optional<E> fromTable(const std::array<std::string_view, N>& names, std::string_view raw) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == raw) return static_cast<E>(i);
  return std::nullopt;
}

// Used for both ControllerOrientation and ControllerButtonOrientation, so those two enums must
// keep the same order. These names are also the stored JSON text: changing one makes existing
// records with the old name unreadable.
constexpr std::array<std::string_view, 2> orientationNames{"portrait", "landscape"};
constexpr std::array<std::string_view, 2> triggerNames{"hold", "tap"};
constexpr std::array<std::string_view, 2> adapterNames{"keyboard", "nativeConsole"};
constexpr std::array<std::string_view, 2> directionModeNames{"joystick", "dpad"};
constexpr std::array<std::string_view, 5> scopeNames{"browser", "emulator.nes", "emulator.gb", "emulator.gbc",
                                                     "emulator.gba"};

bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

} // namespace

std::string_view toRaw(ControllerOrientation value) { return orientationNames[static_cast<std::size_t>(value)]; }
std::string_view toRaw(ControllerTrigger value) { return triggerNames[static_cast<std::size_t>(value)]; }
std::string_view toRaw(ControllerAdapter value) { return adapterNames[static_cast<std::size_t>(value)]; }
std::string_view toRaw(ControllerDirectionMode value) { return directionModeNames[static_cast<std::size_t>(value)]; }
std::string_view toRaw(ControllerButtonOrientation value) { return orientationNames[static_cast<std::size_t>(value)]; }
std::string_view toRaw(ControllerProfileScope value) { return scopeNames[static_cast<std::size_t>(value)]; }

std::optional<ControllerOrientation> controllerOrientationFromRaw(std::string_view raw) {
  return fromTable<ControllerOrientation>(orientationNames, raw);
}
std::optional<ControllerTrigger> controllerTriggerFromRaw(std::string_view raw) {
  return fromTable<ControllerTrigger>(triggerNames, raw);
}
std::optional<ControllerAdapter> controllerAdapterFromRaw(std::string_view raw) {
  return fromTable<ControllerAdapter>(adapterNames, raw);
}
std::optional<ControllerDirectionMode> controllerDirectionModeFromRaw(std::string_view raw) {
  return fromTable<ControllerDirectionMode>(directionModeNames, raw);
}
std::optional<ControllerButtonOrientation> controllerButtonOrientationFromRaw(std::string_view raw) {
  return fromTable<ControllerButtonOrientation>(orientationNames, raw);
}
std::optional<ControllerProfileScope> controllerProfileScopeFromRaw(std::string_view raw) {
  return fromTable<ControllerProfileScope>(scopeNames, raw);
}

bool isEmulatorScope(ControllerProfileScope scope) { return scope != ControllerProfileScope::browser; }

// The four directions are left out, because ControllerProfile::isValid() allows them separately
// for emulator scopes.
std::vector<ControllerConsoleButton> actionButtons(ControllerProfileScope scope) {
  using B = ControllerConsoleButton;
  if (scope == ControllerProfileScope::emulatorGBA) return {B::a, B::b, B::l, B::r, B::start, B::select};
  return {B::a, B::b, B::start, B::select};
}

bool ControllerButtonProfile::isValid() const {
  // The id is limited in bytes, the display name below in characters, so a name with multi-byte
  // letters may take up more than 20 bytes.
  if (id.empty() || id.size() > maximumIDBytes) return false;
  if (displayName.empty() || controllertext::characterCount(displayName) > maximumDisplayNameCharacters) return false;
  if (!binding.isValid()) return false;
  // The rate is checked even while turbo is off, so a disabled button still needs a value from 2
  // to 20.
  return within(turboRate, minimumTurboRate, maximumTurboRate);
}

bool ControllerLayout::isValid(const std::set<std::string>& buttonIDs) const {
  if (!joystick.isValid(joystickDiameters)) return false;
  // Equal counts plus the lookup in the loop prove a one-to-one match, since map keys are unique.
  // With ids {a, b} and placements {a, c} the counts agree, but c is refused.
  if (buttons.size() != buttonIDs.size()) return false;
  for (const auto& [id, placement] : buttons) {
    if (!buttonIDs.contains(id)) return false;
    if (!placement.isValid(buttonDiameters)) return false;
  }
  return true;
}

const ControllerLayout& ControllerProfile::layout(ControllerOrientation orientation) const {
  return orientation == ControllerOrientation::portrait ? portrait : landscape;
}

// Takes the layout by value and moves it into place, without checking that it fits the profile's
// buttons.
void ControllerProfile::setLayout(ControllerLayout layout, ControllerOrientation orientation) {
  (orientation == ControllerOrientation::portrait ? portrait : landscape) = std::move(layout);
}

// The steps go from cheap limits to the per-key scope test, and the first failure ends the check.
bool ControllerProfile::isValid() const {
  if (schemaVersion != currentSchemaVersion) return false;
  if (name.empty() || controllertext::characterCount(name) > maximumNameCharacters) return false;
  if (buttons.size() > maximumButtons) return false;
  std::set<std::string> ids;
  for (const auto& button : buttons) ids.insert(button.id);
  // A set drops repeats, so three buttons of which two share an id leave two entries and are
  // refused. Layouts are keyed by id and could not place such buttons separately.
  if (ids.size() != buttons.size()) return false;
  for (const auto& button : buttons)
    if (!button.isValid()) return false;
  // Both orientations must place the full set of buttons, so adding or removing a button means
  // updating both layouts before the profile is valid again.
  if (!portrait.isValid(ids) || !landscape.isValid(ids)) return false;
  if (!joystickBindings.isValid() || !joystickParameters.isValid()) return false;
  if (!within(opacity, minimumOpacity, maximumOpacity)) return false;
  if (matchRule && !matchRule->isValid()) return false;
  // Scope and adapter must agree: browser goes with keyboard, and the emulator scopes go with
  // nativeConsole. A match rule selects web pages, so an emulator profile may not carry one.
  if (scope == ControllerProfileScope::browser) {
    if (adapter != ControllerAdapter::keyboard) return false;
  } else if (adapter != ControllerAdapter::nativeConsole || matchRule) {
    return false;
  }

  const auto allowed = actionButtons(scope);
  // Keeps the two kinds of key apart. A browser profile may bind anything that is not a console
  // key, an emulator profile nothing but console keys that its scope offers.
  const auto keyAllowed = [&](const ControllerKey& key) {
    const auto button = key.consoleButton();
    if (scope == ControllerProfileScope::browser) return !button.has_value();
    if (!button) return false;
    switch (*button) {
    case ControllerConsoleButton::up:
    case ControllerConsoleButton::down:
    case ControllerConsoleButton::left:
    case ControllerConsoleButton::right: return true;
    // L and R pass here only for the GBA scope; a Game Boy profile that binds L is invalid.
    default: return std::find(allowed.begin(), allowed.end(), *button) != allowed.end();
    }
  };
  // The stick's four directions follow the same rule as the buttons, so on an emulator a direction
  // may also be bound to an action button such as A.
  for (const auto* binding : {&joystickBindings.up, &joystickBindings.down, &joystickBindings.left,
                              &joystickBindings.right})
    for (const auto& key : binding->keys)
      if (!keyAllowed(key)) return false;
  for (const auto& button : buttons)
    for (const auto& key : button.binding.keys)
      if (!keyAllowed(key)) return false;
  return true;
}

// Defines the encode and decode pair for one enum. Overload resolution picks the toRaw() for the
// type, and the matching parser is passed by hand, so the two arguments must belong together. The
// enums are stored as text, not as numbers.
#define TALVO_RAW_CODING(Type, fromRaw)                                                        \
  foundation::Json jsonEncode(const foundation::JsonEncoder&, const Type& value) {              \
    return foundation::Json(std::string(toRaw(value)));                                        \
  }                                                                                            \
  Type jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<Type>) {          \
    return controllercoding::decodeRaw(decoder, &fromRaw);                                     \
  }
TALVO_RAW_CODING(ControllerOrientation, controllerOrientationFromRaw)
TALVO_RAW_CODING(ControllerTrigger, controllerTriggerFromRaw)
TALVO_RAW_CODING(ControllerAdapter, controllerAdapterFromRaw)
TALVO_RAW_CODING(ControllerDirectionMode, controllerDirectionModeFromRaw)
TALVO_RAW_CODING(ControllerButtonOrientation, controllerButtonOrientationFromRaw)
TALVO_RAW_CODING(ControllerProfileScope, controllerProfileScopeFromRaw)
#undef TALVO_RAW_CODING

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerButtonProfile& button) {
  auto object = encoder.object();
  object.encode("id", button.id);
  object.encode("displayName", button.displayName);
  object.encode("binding", button.binding);
  object.encode("trigger", button.trigger);
  object.encode("turboEnabled", button.turboEnabled);
  object.encode("turboRate", button.turboRate);
  return object.take();
}

// The first four fields are required; turbo is optional. Its fallbacks repeat the member defaults
// in ControllerButtonProfile and should change together with them. The fallback rate of 10 lies
// within the range that isValid() accepts.
ControllerButtonProfile jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerButtonProfile>) {
  ControllerButtonProfile button;
  button.id = decoder.decode<std::string>("id");
  button.displayName = decoder.decode<std::string>("displayName");
  button.binding = decoder.decode<ControllerBinding>("binding");
  button.trigger = decoder.decode<ControllerTrigger>("trigger");
  button.turboEnabled = decoder.decodeIfPresent<bool>("turboEnabled").value_or(false);
  button.turboRate = decoder.decodeIfPresent<double>("turboRate").value_or(10);
  return button;
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerLayout& layout) {
  auto object = encoder.object();
  object.encode("joystick", layout.joystick);
  // Written as a map from button id to placement; the ids tie it to the profile's button list.
  object.encode("buttons", layout.buttons);
  return object.take();
}

ControllerLayout jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerLayout>) {
  return {decoder.decode<ControllerPlacement>("joystick"),
          decoder.decode<std::map<std::string, ControllerPlacement>>("buttons")};
}

// The key names must stay equal to those in the decoder below. matchRule is written only when set,
// so a profile without one has no such key.
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerProfile& profile) {
  auto object = encoder.object();
  object.encode("schemaVersion", profile.schemaVersion);
  object.encode("id", profile.id);
  object.encode("name", profile.name);
  object.encodeIfPresent("matchRule", profile.matchRule);
  object.encode("portrait", profile.portrait);
  object.encode("landscape", profile.landscape);
  object.encode("buttons", profile.buttons);
  object.encode("joystickBindings", profile.joystickBindings);
  object.encode("joystickParameters", profile.joystickParameters);
  object.encode("opacity", profile.opacity);
  object.encode("adapter", profile.adapter);
  object.encode("scope", profile.scope);
  object.encode("directionMode", profile.directionMode);
  object.encode("buttonOrientation", profile.buttonOrientation);
  return object.take();
}

ControllerProfile jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerProfile>) {
  ControllerProfile profile;
  // Read as a plain number, with no refusal of other versions here; isValid() compares it with
  // currentSchemaVersion.
  profile.schemaVersion = decoder.decode<std::int64_t>("schemaVersion");
  profile.id = decoder.decode<foundation::UUID>("id");
  profile.name = decoder.decode<std::string>("name");
  profile.matchRule = decoder.decodeIfPresent<ControllerMatchRule>("matchRule");
  profile.portrait = decoder.decode<ControllerLayout>("portrait");
  profile.landscape = decoder.decode<ControllerLayout>("landscape");
  profile.buttons = decoder.decode<std::vector<ControllerButtonProfile>>("buttons");
  profile.joystickBindings = decoder.decode<ControllerJoystickBindings>("joystickBindings");
  profile.joystickParameters = decoder.decode<ControllerJoystickParameters>("joystickParameters");
  profile.opacity = decoder.decode<double>("opacity");
  profile.adapter = decoder.decode<ControllerAdapter>("adapter");
  // A record without a scope counts as a browser profile. The adapter above has no fallback, so a
  // record with "nativeConsole" and no scope still decodes but then fails isValid().
  profile.scope = decoder.decodeIfPresent<ControllerProfileScope>("scope").value_or(ControllerProfileScope::browser);
  profile.directionMode =
      decoder.decodeIfPresent<ControllerDirectionMode>("directionMode").value_or(ControllerDirectionMode::joystick);
  // Like directionMode, falls back to the member's own default, so a record without the key equals
  // a profile that never changed it.
  profile.buttonOrientation = decoder.decodeIfPresent<ControllerButtonOrientation>("buttonOrientation")
                                  .value_or(ControllerButtonOrientation::portrait);
  return profile;
}
