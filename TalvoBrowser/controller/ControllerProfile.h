#pragma once
// One complete on-screen controller: the keys of every control, where each
// control sits in portrait and landscape, how the stick reads, the overlay's
// opacity, what it serves (web pages or one emulator console) and, for web
// pages, which pages it is chosen for.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controller/ControllerDirection.h"
#include "controller/ControllerMatchRule.h"
#include "controller/ControllerPlacement.h"
#include "foundation/JsonCoding.h"
#include "foundation/UUID.h"

enum class ControllerOrientation { portrait, landscape };
enum class ControllerTrigger { hold, tap };
enum class ControllerAdapter { keyboard, nativeConsole };
enum class ControllerDirectionMode { joystick, dpad };
enum class ControllerButtonOrientation { portrait, landscape };
enum class ControllerProfileScope { browser, emulatorNES, emulatorGB, emulatorGBC, emulatorGBA };

inline constexpr std::array<ControllerDirectionMode, 2> allControllerDirectionModes{ControllerDirectionMode::joystick,
                                                                                   ControllerDirectionMode::dpad};
inline constexpr std::array<ControllerButtonOrientation, 2> allControllerButtonOrientations{
    ControllerButtonOrientation::portrait, ControllerButtonOrientation::landscape};
inline constexpr std::array<ControllerProfileScope, 5> allControllerProfileScopes{
    ControllerProfileScope::browser, ControllerProfileScope::emulatorNES, ControllerProfileScope::emulatorGB,
    ControllerProfileScope::emulatorGBC, ControllerProfileScope::emulatorGBA};

std::string_view toRaw(ControllerOrientation value);
std::string_view toRaw(ControllerTrigger value);
std::string_view toRaw(ControllerAdapter value);
std::string_view toRaw(ControllerDirectionMode value);
std::string_view toRaw(ControllerButtonOrientation value);
// "browser", "emulator.nes", "emulator.gb", "emulator.gbc", "emulator.gba".
std::string_view toRaw(ControllerProfileScope value);
std::optional<ControllerOrientation> controllerOrientationFromRaw(std::string_view raw);
std::optional<ControllerTrigger> controllerTriggerFromRaw(std::string_view raw);
std::optional<ControllerAdapter> controllerAdapterFromRaw(std::string_view raw);
std::optional<ControllerDirectionMode> controllerDirectionModeFromRaw(std::string_view raw);
std::optional<ControllerButtonOrientation> controllerButtonOrientationFromRaw(std::string_view raw);
std::optional<ControllerProfileScope> controllerProfileScopeFromRaw(std::string_view raw);

bool isEmulatorScope(ControllerProfileScope scope);
// Console action buttons the scope offers: A, B, (L, R on GBA), Start, Select.
std::vector<ControllerConsoleButton> actionButtons(ControllerProfileScope scope);

struct ControllerButtonProfile {
  std::string id;
  std::string displayName;
  ControllerBinding binding;
  ControllerTrigger trigger = ControllerTrigger::hold;
  bool turboEnabled = false;
  double turboRate = 10;

  // Press sources are "<prefix>/<id>/<UUID>" with "accessibility/" the longest
  // prefix: 51 bytes around the id. Longer ids could never be pressed within
  // the engine's 96-byte source limit, so they are refused here.
  static constexpr std::size_t maximumIDBytes = 45;
  static constexpr std::size_t maximumDisplayNameCharacters = 20;
  static constexpr double minimumTurboRate = 2;
  static constexpr double maximumTurboRate = 20;

  bool operator==(const ControllerButtonProfile&) const = default;
  bool isValid() const;
};

struct ControllerLayout {
  ControllerPlacement joystick;
  std::map<std::string, ControllerPlacement> buttons;

  static constexpr ControllerDiameterRange joystickDiameters{88, 220};
  static constexpr ControllerDiameterRange buttonDiameters{44, 100};

  bool operator==(const ControllerLayout&) const = default;
  // A valid stick placement and exactly one valid placement per button id.
  bool isValid(const std::set<std::string>& buttonIDs) const;

  static ControllerLayout builtInDefault(ControllerOrientation orientation, const std::vector<char>& letters,
                                         const std::vector<ControllerButtonProfile>& buttons);
  // Defined for the emulator scopes only.
  static ControllerLayout emulatorDefault(ControllerOrientation orientation, ControllerProfileScope scope);
};

struct ControllerProfile {
  std::int64_t schemaVersion = 1;
  foundation::UUID id;
  std::string name;
  std::optional<ControllerMatchRule> matchRule;
  ControllerLayout portrait;
  ControllerLayout landscape;
  std::vector<ControllerButtonProfile> buttons;
  ControllerJoystickBindings joystickBindings;
  ControllerJoystickParameters joystickParameters;
  double opacity = 0.55;
  ControllerAdapter adapter = ControllerAdapter::keyboard;
  ControllerProfileScope scope = ControllerProfileScope::browser;
  ControllerDirectionMode directionMode = ControllerDirectionMode::joystick;
  ControllerButtonOrientation buttonOrientation = ControllerButtonOrientation::portrait;

  static constexpr std::int64_t currentSchemaVersion = 1;
  static constexpr std::size_t maximumNameCharacters = 60;
  static constexpr std::size_t maximumButtons = 12;
  static constexpr double minimumOpacity = 0.2;
  static constexpr double maximumOpacity = 1.0;

  bool operator==(const ControllerProfile&) const = default;

  const ControllerLayout& layout(ControllerOrientation orientation) const;
  void setLayout(ControllerLayout layout, ControllerOrientation orientation);

  bool isValid() const;

  // The letters of the shipped web profiles' buttons, and of the earlier edition.
  static const std::vector<char>& builtInLetters();
  static const std::vector<char>& legacyBuiltInLetters();
  // The WASD built-in (arrowKeys false) or the arrow-key built-in.
  static ControllerProfile builtInDefault(bool arrowKeys, const std::vector<char>& letters);
  // WASD first, then arrow keys.
  static const std::vector<ControllerProfile>& builtInDefaults();
  // Defined for the emulator scopes only.
  static ControllerProfile defaultEmulatorProfile(ControllerProfileScope scope);
  static std::vector<ControllerProfile> defaultProfiles(ControllerProfileScope scope);
  // A profile equal in every field to an earlier-edition built-in becomes the
  // current built-in of that variant; anything else is returned unchanged.
  static ControllerProfile replacingLegacyBuiltIn(ControllerProfile profile);
};

#define TALVO_CONTROLLER_CODING(Type)                                                   \
  foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const Type& value); \
  Type jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<Type>);
TALVO_CONTROLLER_CODING(ControllerOrientation)
TALVO_CONTROLLER_CODING(ControllerTrigger)
TALVO_CONTROLLER_CODING(ControllerAdapter)
TALVO_CONTROLLER_CODING(ControllerDirectionMode)
TALVO_CONTROLLER_CODING(ControllerButtonOrientation)
TALVO_CONTROLLER_CODING(ControllerProfileScope)
TALVO_CONTROLLER_CODING(ControllerButtonProfile)
TALVO_CONTROLLER_CODING(ControllerLayout)
TALVO_CONTROLLER_CODING(ControllerProfile)
#undef TALVO_CONTROLLER_CODING
