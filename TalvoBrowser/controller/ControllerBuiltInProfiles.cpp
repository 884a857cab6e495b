// The profiles the program ships with: two web profiles (a WASD stick and an
// arrow-key stick, six letter buttons each) and one default per console.
#include <cassert>

#include "controller/ControllerProfile.h"
#include "foundation/AsciiText.h"

namespace {

// Constants, so that each built-in profile keeps the same identity from one run to the next.
constexpr std::string_view wasdID = "3DE553C9-7EBF-4C73-85BB-E18D598E8454";
constexpr std::string_view arrowsID = "6CB8388A-77E4-4A3B-9A79-4629761F55C2";

// The result of the parse is taken without a check, so the text must be a well-formed UUID.
// Callers pass only constants from this file.
foundation::UUID fixedID(std::string_view text) { return foundation::UUID::parse(text).value(); }

// The id takes the lower-case letter and the display name keeps it as given: 'U' gives "key-u" and
// "U". Layouts refer to the button by this id.
ControllerButtonProfile letterButton(char letter) {
  ControllerButtonProfile button;
  button.id = std::string("key-") + foundation::asciiLowercased(letter);
  button.displayName = std::string(1, letter);
  button.binding = {{ControllerKey::letter(letter)}};
  return button;
}

struct EmulatorPlacements {
  ControllerPlacement portrait;
  ControllerPlacement landscape;
};

// Each placement starts with x and y. A button without a case gets default placements, so one that
// is added to actionButtons() needs its own line here.
EmulatorPlacements emulatorPlacement(ControllerConsoleButton button) {
  using B = ControllerConsoleButton;
  switch (button) {
  case B::a: return {{0.88, 0.75, 62}, {0.92, 0.66, 62}};
  case B::b: return {{0.70, 0.84, 62}, {0.82, 0.82, 62}};
  case B::l: return {{0.10, 0.62, 52}, {0.10, 0.16, 52}};
  case B::r: return {{0.90, 0.62, 52}, {0.90, 0.16, 52}};
  case B::start: return {{0.57, 0.90, 50}, {0.57, 0.90, 50}};
  case B::select: return {{0.43, 0.90, 50}, {0.43, 0.90, 50}};
  default: return {};
  }
}

// Serves both as the id of a profile's button and as the key of its placement. Building the two in
// one place keeps them equal, which is what ties a placement to its button.
std::string consoleButtonID(ControllerConsoleButton button) { return "console-" + std::string(toRaw(button)); }

} // namespace

const std::vector<char>& ControllerProfile::builtInLetters() {
  static const std::vector<char> letters{'U', 'I', 'O', 'J', 'K', 'L'};
  return letters;
}

// Needed only to rebuild the earlier profiles for the comparison in replacingLegacyBuiltIn(). With
// other letters here those profiles would no longer be recognised.
const std::vector<char>& ControllerProfile::legacyBuiltInLetters() {
  static const std::vector<char> letters{'J', 'K', 'L', 'B', 'N', 'M'};
  return letters;
}

// The letters matter only through their number; the ids come from the buttons. The shorter of the
// two lists sets how many cells are filled, and a seventh button would get no placement.
ControllerLayout ControllerLayout::builtInDefault(ControllerOrientation orientation, const std::vector<char>& letters,
                                                  const std::vector<ControllerButtonProfile>& buttons) {
  const bool portrait = orientation == ControllerOrientation::portrait;
  static constexpr double portraitColumns[3] = {0.59, 0.76, 0.93};
  static constexpr double portraitRows[2] = {0.72, 0.85};
  static constexpr double landscapeColumns[3] = {0.78, 0.87, 0.96};
  static constexpr double landscapeRows[2] = {0.54, 0.78};
  ControllerLayout layout;
  layout.joystick = portrait ? ControllerPlacement{0.22, 0.78, 132} : ControllerPlacement{0.14, 0.70, 132};
  // The grid has six cells.
  const std::size_t count = std::min({letters.size(), buttons.size(), std::size_t{6}});
  for (std::size_t i = 0; i < count; ++i) {
    // Fills the grid row by row. Index 4 falls in column 4 % 3 = 1 and row 4 / 3 = 1, which is
    // 0.76, 0.85 in portrait and 0.87, 0.78 in landscape.
    const double x = (portrait ? portraitColumns : landscapeColumns)[i % 3];
    const double y = (portrait ? portraitRows : landscapeRows)[i / 3];
    layout.buttons[buttons[i].id] = {x, y, 56};
  }
  return layout;
}

ControllerProfile ControllerProfile::builtInDefault(bool arrowKeys, const std::vector<char>& letters) {
  ControllerProfile profile;
  // The buttons have to exist before the layouts are built, since both layouts take their ids from
  // them.
  for (const char letter : letters) profile.buttons.push_back(letterButton(letter));
  profile.id = fixedID(arrowKeys ? arrowsID : wasdID);
  profile.name = arrowKeys ? "\u65b9\u5411\u952e + \u516d\u952e" : "WASD + \u516d\u952e";
  profile.portrait = ControllerLayout::builtInDefault(ControllerOrientation::portrait, letters, profile.buttons);
  profile.landscape = ControllerLayout::builtInDefault(ControllerOrientation::landscape, letters, profile.buttons);
  profile.joystickBindings = arrowKeys ? ControllerJoystickBindings::arrows() : ControllerJoystickBindings::wasd();
  profile.joystickParameters = {0.18, 0.03, 6};
  profile.opacity = 0.55;
  profile.adapter = ControllerAdapter::keyboard;
  profile.scope = ControllerProfileScope::browser;
  profile.directionMode = ControllerDirectionMode::joystick;
  profile.buttonOrientation = ControllerButtonOrientation::portrait;
  return profile;
}

// Built once, on first use. The WASD profile comes first and the arrow keys second, an order on
// which replacingLegacyBuiltIn() relies.
const std::vector<ControllerProfile>& ControllerProfile::builtInDefaults() {
  static const std::vector<ControllerProfile> profiles{builtInDefault(false, builtInLetters()),
                                                       builtInDefault(true, builtInLetters())};
  return profiles;
}

// Places the buttons that actionButtons() lists for the scope. defaultEmulatorProfile() makes its
// buttons from the same list, so each of them finds a placement under its id in both orientations.
ControllerLayout ControllerLayout::emulatorDefault(ControllerOrientation orientation, ControllerProfileScope scope) {
  assert(isEmulatorScope(scope));
  const bool portrait = orientation == ControllerOrientation::portrait;
  ControllerLayout layout;
  layout.joystick = portrait ? ControllerPlacement{0.22, 0.80, 148} : ControllerPlacement{0.15, 0.73, 148};
  for (const auto button : actionButtons(scope)) {
    const auto placements = emulatorPlacement(button);
    layout.buttons[consoleButtonID(button)] = portrait ? placements.portrait : placements.landscape;
  }
  return layout;
}

ControllerProfile ControllerProfile::defaultEmulatorProfile(ControllerProfileScope scope) {
  assert(isEmulatorScope(scope));
  // Both tables are indexed by the numeric value of the scope, so they must follow the order of
  // the enumeration, and a new console needs an entry in each. Slot 0 is a filler that lets the
  // consoles start at 1.
  static constexpr std::string_view ids[] = {
      "", "47E7D1B5-D187-4F59-9E01-1CBDA3C36701", "47E7D1B5-D187-4F59-9E01-1CBDA3C36702",
      "47E7D1B5-D187-4F59-9E01-1CBDA3C36703", "47E7D1B5-D187-4F59-9E01-1CBDA3C36704"};
  static constexpr std::string_view names[] = {"", "NES", "GB", "GBC", "GBA"};
  // Asking for the browser scope is a programming error; answer with the NES default.
  const std::size_t index = isEmulatorScope(scope) ? static_cast<std::size_t>(scope) : 1;
  ControllerProfile profile;
  profile.id = fixedID(ids[index]);
  profile.name = std::string(names[index]);
  for (const auto button : actionButtons(scope)) {
    ControllerButtonProfile entry;
    entry.id = consoleButtonID(button);
    entry.displayName = std::string(label(button));
    entry.binding = {{ControllerKey::console(button)}};
    profile.buttons.push_back(std::move(entry));
  }
  profile.portrait = ControllerLayout::emulatorDefault(ControllerOrientation::portrait, scope);
  profile.landscape = ControllerLayout::emulatorDefault(ControllerOrientation::landscape, scope);
  profile.joystickBindings = ControllerJoystickBindings::console();
  profile.joystickParameters = {0.18, 0.03, 6};
  profile.opacity = 0.55;
  profile.adapter = ControllerAdapter::nativeConsole;
  // Repeats the fallback used for the index, so that id, name and scope describe the same console.
  profile.scope = isEmulatorScope(scope) ? scope : ControllerProfileScope::emulatorNES;
  profile.directionMode = ControllerDirectionMode::dpad;
  profile.buttonOrientation = ControllerButtonOrientation::portrait;
  return profile;
}

// The browser scope offers the two shared web profiles, copied for the caller; an emulator scope
// gets a single profile, built anew on each call.
std::vector<ControllerProfile> ControllerProfile::defaultProfiles(ControllerProfileScope scope) {
  if (!isEmulatorScope(scope)) return builtInDefaults();
  return {defaultEmulatorProfile(scope)};
}

// Swaps a profile only if it equals one of the rebuilt legacy ones; one that differs comes back as
// it was passed. An untouched WASD profile with J, K, L, B, N, M becomes the one with U, I, O, J,
// K, L. Both are built with the same id, so references to that id still hold after the swap.
ControllerProfile ControllerProfile::replacingLegacyBuiltIn(ControllerProfile profile) {
  // The order must match builtInDefaults(), because the index of the match picks the replacement.
  static const ControllerProfile legacy[2] = {builtInDefault(false, legacyBuiltInLetters()),
                                              builtInDefault(true, legacyBuiltInLetters())};
  for (std::size_t variant = 0; variant < 2; ++variant) {
    if (profile == legacy[variant]) return builtInDefaults()[variant];
  }
  return profile;
}
