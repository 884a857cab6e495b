#pragma once
// Keys a virtual controller sends: keyboard keys for web pages (named after
// the DOM KeyboardEvent code/key/location triple) and console keys for the
// emulator's button mask.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/JsonCoding.h"

enum class ControllerConsoleButton { up, down, left, right, a, b, l, r, start, select };

inline constexpr std::array<ControllerConsoleButton, 10> allControllerConsoleButtons{
    ControllerConsoleButton::up,    ControllerConsoleButton::down,  ControllerConsoleButton::left,
    ControllerConsoleButton::right, ControllerConsoleButton::a,     ControllerConsoleButton::b,
    ControllerConsoleButton::l,     ControllerConsoleButton::r,     ControllerConsoleButton::start,
    ControllerConsoleButton::select};

std::string_view toRaw(ControllerConsoleButton button);
std::optional<ControllerConsoleButton> consoleButtonFromRaw(std::string_view raw);
// The short text shown for the button; also the `key` of its console key.
std::string_view label(ControllerConsoleButton button);

// Modifier keys held at the moment of a transition; left and right share a bit.
struct ControllerModifiers {
  std::uint8_t rawValue = 0;

  static constexpr std::uint8_t shiftBit = 1;
  static constexpr std::uint8_t controlBit = 2;
  static constexpr std::uint8_t altBit = 4;
  static constexpr std::uint8_t metaBit = 8;

  static constexpr ControllerModifiers none() { return {}; }
  static constexpr ControllerModifiers shift() { return {shiftBit}; }
  static constexpr ControllerModifiers control() { return {controlBit}; }
  static constexpr ControllerModifiers alt() { return {altBit}; }
  static constexpr ControllerModifiers meta() { return {metaBit}; }

  constexpr bool isEmpty() const { return rawValue == 0; }
  constexpr bool contains(ControllerModifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
  constexpr ControllerModifiers operator|(ControllerModifiers other) const {
    return {static_cast<std::uint8_t>(rawValue | other.rawValue)};
  }
  constexpr ControllerModifiers& operator|=(ControllerModifiers other) {
    rawValue = static_cast<std::uint8_t>(rawValue | other.rawValue);
    return *this;
  }
  constexpr bool operator==(const ControllerModifiers&) const = default;
};

struct ControllerKey {
  std::string code;
  std::string key;
  std::int64_t location = 0;

  bool operator==(const ControllerKey&) const = default;

  // "Key" + upper-case letter, lower-case letter, location 0. Expects an ASCII letter.
  static ControllerKey letter(char letter);
  // "Digit" + digit, the digit, location 0. Expects an ASCII digit.
  static ControllerKey digit(char digit);
  static ControllerKey console(ControllerConsoleButton button);

  static const ControllerKey& arrowUp();
  static const ControllerKey& arrowDown();
  static const ControllerKey& arrowLeft();
  static const ControllerKey& arrowRight();
  static const ControllerKey& space();
  static const ControllerKey& enter();
  static const ControllerKey& escape();
  static const ControllerKey& tab();
  static const ControllerKey& shiftLeft();
  static const ControllerKey& controlLeft();
  static const ControllerKey& altLeft();
  static const ControllerKey& metaLeft();

  // The console button whose key equals this one in all three fields.
  std::optional<ControllerConsoleButton> consoleButton() const;
  bool isConsoleKey() const { return consoleButton().has_value(); }
  // Taken from the code alone.
  ControllerModifiers modifier() const;
  bool isModifier() const { return !modifier().isEmpty(); }
  bool isValid() const;
  // The key's name inside a displayed binding expression.
  std::string expressionName() const;
};

template <>
struct std::hash<ControllerKey> {
  std::size_t operator()(const ControllerKey& key) const noexcept {
    std::size_t h = std::hash<std::string>{}(key.code);
    h ^= std::hash<std::string>{}(key.key) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::int64_t>{}(key.location) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerModifiers& modifiers);
ControllerModifiers jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerModifiers>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerKey& key);
ControllerKey jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerKey>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, ControllerConsoleButton button);
ControllerConsoleButton jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerConsoleButton>);
