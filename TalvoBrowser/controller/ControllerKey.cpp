/*
 * Builds the code/key/location triples for controller keys, recognises and names them, and
 * converts them to and from JSON. The factories define the exact form of a triple, and
 * consoleButton() and isValid() work by comparing a given key with that form, so changing what a
 * factory returns also changes which stored keys are accepted. Console buttons get their code and
 * key text from one table, which the JSON names share. Decoding a key copies its three fields
 * without judging them; isValid() is the separate test.
 */
#include "controller/ControllerKey.h"

#include "controller/ControllerCoding.h"
#include "foundation/AsciiText.h"

namespace {

// The raw name is what JSON stores and what a console key's code is built from; the label is
// display text.
struct ConsoleButtonInfo {
  std::string_view raw;
  std::string_view label;
};

// Indexed by the enumerator's numeric value, so the rows must follow the order of
// ControllerConsoleButton. Swapping two rows still compiles but exchanges the names of two
// buttons. Raw names need a lower-case first letter, because console() capitalises it by
// arithmetic.
constexpr std::array<ConsoleButtonInfo, 10> consoleButtonInfo{{
    {"up", "\u2191"},
    {"down", "\u2193"},
    {"left", "\u2190"},
    {"right", "\u2192"},
    {"a", "A"},
    {"b", "B"},
    {"l", "L"},
    {"r", "R"},
    {"start", "Start"},
    {"select", "Select"},
}};

const ConsoleButtonInfo& info(ControllerConsoleButton button) {
  return consoleButtonInfo[static_cast<std::size_t>(button)];
}

bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// substr() cuts the count to the text's length, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

} // namespace

std::string_view toRaw(ControllerConsoleButton button) { return info(button).raw; }

// The comparison is exact, so "Up" or an empty string gives no button.
std::optional<ControllerConsoleButton> consoleButtonFromRaw(std::string_view raw) {
  for (const auto button : allControllerConsoleButtons)
    if (info(button).raw == raw) return button;
  return std::nullopt;
}

std::string_view label(ControllerConsoleButton button) { return info(button).label; }

ControllerKey ControllerKey::letter(char letter) {
  return {std::string("Key") + foundation::asciiUppercased(letter), std::string(1, foundation::asciiLowercased(letter)),
          0};
}

ControllerKey ControllerKey::digit(char digit) { return {std::string("Digit") + digit, std::string(1, digit), 0}; }

// Capitalises the first letter of the raw name: "up" becomes code "ConsoleUp" with the up arrow as
// key.
ControllerKey ControllerKey::console(ControllerConsoleButton button) {
  std::string code = "Console";
  const std::string_view raw = toRaw(button);
  code += static_cast<char>(raw.front() - 'a' + 'A');
  code += raw.substr(1);
  return {std::move(code), std::string(label(button)), 0};
}

// A function-local static is built on the first call and lives until the program ends, so callers
// may keep the returned reference.
#define TALVO_NAMED_KEY(name, code, key, location)    \
  const ControllerKey& ControllerKey::name() {        \
    static const ControllerKey value{code, key, location}; \
    return value;                                     \
  }
// Location 0 is for keys without a left or right twin, 1 for the left-hand modifiers.
TALVO_NAMED_KEY(arrowUp, "ArrowUp", "ArrowUp", 0)
TALVO_NAMED_KEY(arrowDown, "ArrowDown", "ArrowDown", 0)
TALVO_NAMED_KEY(arrowLeft, "ArrowLeft", "ArrowLeft", 0)
TALVO_NAMED_KEY(arrowRight, "ArrowRight", "ArrowRight", 0)
TALVO_NAMED_KEY(space, "Space", " ", 0)
TALVO_NAMED_KEY(enter, "Enter", "Enter", 0)
TALVO_NAMED_KEY(escape, "Escape", "Escape", 0)
TALVO_NAMED_KEY(tab, "Tab", "Tab", 0)
TALVO_NAMED_KEY(shiftLeft, "ShiftLeft", "Shift", 1)
TALVO_NAMED_KEY(controlLeft, "ControlLeft", "Control", 1)
TALVO_NAMED_KEY(altLeft, "AltLeft", "Alt", 1)
TALVO_NAMED_KEY(metaLeft, "MetaLeft", "Meta", 1)
#undef TALVO_NAMED_KEY

std::optional<ControllerConsoleButton> ControllerKey::consoleButton() const {
  // Rejects ordinary keyboard keys before the loop, which builds strings for each candidate
  // button.
  if (location != 0 || !startsWith(code, "Console")) return std::nullopt;
  for (const auto button : allControllerConsoleButtons) {
    // All three fields must agree, so "ConsoleUp" with some other key text is not a console key.
    if (*this == console(button)) return button;
  }
  return std::nullopt;
}

ControllerModifiers ControllerKey::modifier() const {
  if (code == "ShiftLeft" || code == "ShiftRight") return ControllerModifiers::shift();
  if (code == "ControlLeft" || code == "ControlRight") return ControllerModifiers::control();
  if (code == "AltLeft" || code == "AltRight") return ControllerModifiers::alt();
  if (code == "MetaLeft" || code == "MetaRight") return ControllerModifiers::meta();
  return ControllerModifiers::none();
}

bool ControllerKey::isValid() const {
  if (consoleButton()) return true;
  // "KeyQ" is accepted with key "q" but not with "Q": letter() stores the key in lower case. The
  // size test comes first so that index 3 exists.
  if (code.size() == 4 && startsWith(code, "Key") && isAsciiUpper(code[3]))
    return key.size() == 1 && key[0] == static_cast<char>(code[3] - 'A' + 'a') && location == 0;
  if (code.size() == 6 && startsWith(code, "Digit") && isAsciiDigit(code[5]))
    return key.size() == 1 && key[0] == code[5] && location == 0;
  for (const ControllerKey* named : {&arrowUp(), &arrowDown(), &arrowLeft(), &arrowRight(), &space(), &enter(),
                                     &escape(), &tab()}) {
    if (*this == *named) return true;
  }
  // Right-hand modifiers have no factory, so the side is checked here by pairing it with the
  // location: "ShiftRight" needs 2, and "ShiftRight" with 1 is refused.
  for (std::string_view base : {"Shift", "Control", "Alt", "Meta"}) {
    if (key != base) continue;
    if (location == 1 && code == std::string(base) + "Left") return true;
    if (location == 2 && code == std::string(base) + "Right") return true;
  }
  return false;
}

// Only left-hand modifiers get a short name. "ShiftRight" falls through to the last line and shows
// its full code, which keeps the two sides apart in an expression.
std::string ControllerKey::expressionName() const {
  if (const auto button = consoleButton()) return std::string(label(*button));
  if (code == "Space") return "Space";
  if (code == "Escape") return "Esc";
  if (code == "ControlLeft") return "Ctrl";
  if (code == "ShiftLeft") return "Shift";
  if (code == "AltLeft") return "Alt";
  if (code == "MetaLeft") return "Meta";
  if (startsWith(code, "Key") && code.size() > 3) return code.substr(code.size() - 1);
  if (startsWith(code, "Digit")) return key;
  return code;
}

// Stored as the bare bit mask, so shift with alt is 1 | 4 = 5.
foundation::Json jsonEncode(const foundation::JsonEncoder&, const ControllerModifiers& modifiers) {
  return foundation::Json(modifiers.rawValue);
}

ControllerModifiers jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerModifiers>) {
  return {decoder.decode<std::uint8_t>()};
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerKey& key) {
  auto object = encoder.object();
  object.encode("code", key.code);
  object.encode("key", key.key);
  object.encode("location", key.location);
  return object.take();
}

ControllerKey jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerKey>) {
  return {decoder.decode<std::string>("code"), decoder.decode<std::string>("key"),
          decoder.decode<std::int64_t>("location")};
}

// Stores the raw name, not the enumerator's number, so saved data does not depend on the enum's
// order.
foundation::Json jsonEncode(const foundation::JsonEncoder&, ControllerConsoleButton button) {
  return foundation::Json(std::string(toRaw(button)));
}

ControllerConsoleButton jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerConsoleButton>) {
  return controllercoding::decodeRaw(decoder, &consoleButtonFromRaw);
}
