/*
 * Checks how text such as "Shift+W" becomes a list of controller keys, and how those keys go back
 * to text and to JSON. Keyboard text and console text have separate parsers, and both report an
 * error value when they refuse the input. The tests state each rule as a table or as exact key
 * triples of code, value and location. Validity is a separate question from parsing and decoding,
 * so a binding can be built or decoded and still be invalid.
 */
#include <gtest/gtest.h>

#include "foundation/JsonCoding.h"

#include "controller/ControllerBinding.h"

namespace {

using Error = ControllerBindingExpressionError;

// Builds a key from the raw triple with no check, so tests can also make keys that isValid() must
// refuse, such as KeyW with the value "W".
ControllerKey key(std::string code, std::string value, std::int64_t location = 0) {
  return {std::move(code), std::move(value), location};
}

// Keeps the stored order, so a comparison with this list also tests the order of the keys. Value
// and location are left out and need a comparison of whole keys.
std::vector<std::string> codes(const ControllerBinding& binding) {
  std::vector<std::string> result;
  for (const auto& k : binding.keys) result.push_back(k.code);
  return result;
}

// The error field decides how a row is judged: when it is set the parse must fail with it,
// otherwise the codes must match in order.
struct ParseCase {
  std::string text;
  std::vector<std::string> codes; // empty when an error is expected
  std::optional<Error> error;
};

// Parts are split at plus signs, trimmed of white space (also U+3000 and U+00A0) and matched
// without regard to case. A repeated code keeps its first place, so "Ctrl+SHIFT+alt+ctrl" has four
// parts but three keys and stays within the limit of three. Parts are read from left to right:
// "w+return+" reports the unknown name before it reaches the empty last part.
TEST(ControllerBinding, KeyboardExpressionsParse) {
  const std::vector<ParseCase> cases = {
      {"W", {"KeyW"}, {}},
      {" w ", {"KeyW"}, {}},
      {"5", {"Digit5"}, {}},
      {"W+w", {"KeyW"}, {}},
      {"shift+shiftleft", {"ShiftLeft"}, {}},
      {"shift+shiftright", {"ShiftLeft", "ShiftRight"}, {}},
      {"Ctrl+SHIFT+alt+ctrl", {"ControlLeft", "ShiftLeft", "AltLeft"}, {}},
      {"\u2191+arrowdown+Left", {"ArrowUp", "ArrowDown", "ArrowLeft"}, {}},
      {"space\n+ Esc +\ttab", {"Space", "Escape", "Tab"}, {}},
      {"controlright+metaRight+altright", {"ControlRight", "MetaRight", "AltRight"}, {}},
      {"\u3000enter\u00a0", {"Enter"}, {}},
      {"", {}, Error::emptyKey},
      {"   ", {}, Error::emptyKey},
      {"w+", {}, Error::emptyKey},
      {"w++s", {}, Error::emptyKey},
      {"+w", {}, Error::emptyKey},
      {"ctrl+shift+alt+meta", {}, Error::tooManyKeys},
      // The keyboard parser stops at the fourth key, before the bad name.
      {"a+b+c+d+f13", {}, Error::tooManyKeys},
      {"\u00e9", {}, Error::unsupportedKey},
      {"\u212a", {}, Error::unsupportedKey}, // Kelvin sign is not the letter k
      {"f1", {}, Error::unsupportedKey},
      {"return", {}, Error::unsupportedKey},
      {"command", {}, Error::unsupportedKey},
      {"ctrlleft", {}, Error::unsupportedKey},
      {"w+return+", {}, Error::unsupportedKey},
  };
  for (const auto& c : cases) {
    // Adds the expression to a failure message, since the rows share the same assertions.
    SCOPED_TRACE(c.text);
    const auto parsed = ControllerBinding::fromExpression(c.text);
    if (c.error) {
      // An ASSERT leaves the whole test, so error() is not read from a parse that succeeded. The
      // rows after a failed one are then not run.
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error(), *c.error);
    } else {
      ASSERT_TRUE(parsed) << toRaw(parsed.error());
      EXPECT_EQ(codes(*parsed), c.codes);
    }
  }
}

// Compares whole keys, so value and location count too. A letter's value is lowercase even when
// typed as "W", and a right-hand modifier carries location 2.
TEST(ControllerBinding, LetterAndDigitKeysAreExact) {
  EXPECT_EQ(ControllerBinding::fromExpression("W")->keys, (std::vector{key("KeyW", "w")}));
  EXPECT_EQ(ControllerBinding::fromExpression("5")->keys, (std::vector{key("Digit5", "5")}));
  EXPECT_EQ(ControllerBinding::fromExpression("space")->keys, (std::vector{key("Space", " ")}));
  EXPECT_EQ(ControllerBinding::fromExpression("shiftright")->keys, (std::vector{key("ShiftRight", "Shift", 2)}));
}

// The limit is 96 bytes of the text as given, before trimming: 95 spaces and one letter pass, one
// more space fails.
TEST(ControllerBinding, LengthLimitIsInBytes) {
  std::string text = "w";
  while (text.size() < 96) text.insert(0, " ");
  EXPECT_TRUE(ControllerBinding::fromExpression(text));
  EXPECT_TRUE(ControllerBinding::fromConsoleExpression(std::string(95, ' ') + "a"));
  EXPECT_EQ(ControllerBinding::fromExpression(" " + text).error(), Error::tooLong);
  EXPECT_EQ(ControllerBinding::fromConsoleExpression(std::string(96, ' ') + "a").error(), Error::tooLong);
  // Too long wins over everything else, even an empty part.
  EXPECT_EQ(ControllerBinding::fromExpression(std::string(97, '+')).error(), Error::tooLong);
  // Arrows are three bytes each.
  std::string arrows;
  // 32 arrows of 3 bytes make exactly 96 bytes. The text passes the length check and then fails as
  // one long unknown name, because it has no plus sign. The added "x" makes 97 bytes, and the
  // length error comes first.
  for (int i = 0; i < 32; ++i) arrows += "\u2191";
  EXPECT_EQ(arrows.size(), 96u);
  EXPECT_EQ(ControllerBinding::fromExpression(arrows).error(), Error::unsupportedKey);
  EXPECT_EQ(ControllerBinding::fromExpression(arrows + "x").error(), Error::tooLong);
}

TEST(ControllerBinding, ConsoleExpressionsParse) {
  const std::vector<ParseCase> cases = {
      {"a+Start", {"ConsoleA", "ConsoleStart"}, {}},
      {"\u2191+up", {"ConsoleUp"}, {}},
      {" SELECT + b + r", {"ConsoleSelect", "ConsoleB", "ConsoleR"}, {}},
      {"x", {}, Error::unsupportedKey},
      {"w", {}, Error::unsupportedKey},
      {"", {}, Error::emptyKey},
      {"a+", {}, Error::emptyKey},
      {"a+b+l+r", {}, Error::tooManyKeys},
      // The console parser looks at every part before counting.
      {"a+b+l+r+x", {}, Error::unsupportedKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ControllerBinding::fromConsoleExpression(c.text);
    if (c.error) {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error(), *c.error);
    } else {
      ASSERT_TRUE(parsed) << toRaw(parsed.error());
      EXPECT_EQ(codes(*parsed), c.codes);
    }
  }
  // Keys stay in the order typed, and the value is the button's label rather than lowercase text
  // as for keyboard letters.
  const auto startA = ControllerBinding::fromConsoleExpression("start+a");
  EXPECT_EQ(startA->keys, (std::vector{key("ConsoleStart", "Start"), key("ConsoleA", "A")}));
  // Tries the 26 single letters, so a keyboard letter that slips into the console names is
  // noticed.
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const bool accepted = letter == 'a' || letter == 'b' || letter == 'l' || letter == 'r';
    EXPECT_EQ(ControllerBinding::fromConsoleExpression(std::string(1, letter)).has_value(), accepted) << letter;
  }
}

TEST(ControllerBinding, ExpressionsShowAndReadBack) {
  // A left modifier shows as its short name and a right one as its full code, because "Ctrl" reads
  // back as ControlLeft. The text follows the stored order: Tab before ShiftRight stays that way,
  // although orderedKeys() would put the modifier first.
  const std::vector<std::pair<ControllerBinding, std::string>> cases = {
      {{{ControllerKey::shiftLeft(), ControllerKey::letter('w')}}, "Shift+W"},
      {{{ControllerKey::escape()}}, "Esc"},
      {{{ControllerKey::space()}}, "Space"},
      {{{ControllerKey::console(ControllerConsoleButton::start), ControllerKey::console(ControllerConsoleButton::a)}},
       "Start+A"},
      {{{key("ControlRight", "Control", 2)}}, "ControlRight"},
      {{{ControllerKey::controlLeft(), ControllerKey::altLeft(), ControllerKey::metaLeft()}}, "Ctrl+Alt+Meta"},
      {{{ControllerKey::digit('7'), ControllerKey::arrowUp(), ControllerKey::enter()}}, "7+ArrowUp+Enter"},
      {{{ControllerKey::tab(), key("ShiftRight", "Shift", 2)}}, "Tab+ShiftRight"},
      {{{ControllerKey::console(ControllerConsoleButton::up)}}, "\u2191"},
      {{}, ""},
  };
  for (const auto& [binding, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(binding.expression(), text);
    // An empty binding shows as empty text, which the parser refuses with emptyKey, so it cannot
    // be read back.
    if (binding.keys.empty()) continue;
    // The text alone does not tell which parser to use: "A" is KeyA to one and ConsoleA to the
    // other. The first key settles it, as no row mixes the two sorts.
    const bool console = binding.keys.front().isConsoleKey();
    const auto back = console ? ControllerBinding::fromConsoleExpression(text) : ControllerBinding::fromExpression(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, binding);
  }
}

TEST(ControllerBinding, EveryValidKeyNameReadsBack) {
  // Holds 16 named keys; the loops below add 26 letters and 10 digits, 52 in total. The right-hand
  // modifiers are built by hand with location 2.
  std::vector<ControllerKey> all = {ControllerKey::arrowUp(),   ControllerKey::arrowDown(),  ControllerKey::arrowLeft(),
                                    ControllerKey::arrowRight(), ControllerKey::space(),     ControllerKey::enter(),
                                    ControllerKey::escape(),    ControllerKey::tab(),        ControllerKey::shiftLeft(),
                                    ControllerKey::controlLeft(), ControllerKey::altLeft(),  ControllerKey::metaLeft(),
                                    key("ShiftRight", "Shift", 2), key("ControlRight", "Control", 2),
                                    key("AltRight", "Alt", 2),  key("MetaRight", "Meta", 2)};
  for (char c = 'a'; c <= 'z'; ++c) all.push_back(ControllerKey::letter(c));
  for (char c = '0'; c <= '9'; ++c) all.push_back(ControllerKey::digit(c));
  for (const auto& k : all) {
    ASSERT_TRUE(k.isValid()) << k.code;
    const auto back = ControllerBinding::fromExpression(k.expressionName());
    ASSERT_TRUE(back) << k.code;
    EXPECT_EQ(back->keys, std::vector{k});
  }
  // Walks the shared button list, so a button added there is tested here too. consoleButton() must
  // undo console().
  for (const auto button : allControllerConsoleButtons) {
    const auto k = ControllerKey::console(button);
    ASSERT_TRUE(k.isValid());
    EXPECT_EQ(k.consoleButton(), button);
    EXPECT_EQ(ControllerBinding::fromConsoleExpression(k.expressionName())->keys, std::vector{k});
  }
}

// A key is valid when code, value and location fit together exactly. ShiftRight needs location 2,
// and ShiftLeft with 0 fails because its location is 1.
TEST(ControllerKey, ValidityAndModifiers) {
  EXPECT_FALSE(key("KeyW", "W").isValid());
  EXPECT_FALSE(key("KeyW", "w", 1).isValid());
  EXPECT_TRUE(key("ShiftRight", "Shift", 2).isValid());
  EXPECT_FALSE(key("ShiftRight", "Shift", 1).isValid());
  EXPECT_FALSE(key("ShiftLeft", "Shift", 0).isValid());
  EXPECT_FALSE(key("F1", "F1").isValid());
  EXPECT_FALSE(key("Keyw", "w").isValid());
  EXPECT_FALSE(key("Digit12", "12").isValid());
  EXPECT_FALSE(key("ConsoleA", "a").isValid());
  // The code and value are right here, but location 1 is enough to make the lookup give no button.
  EXPECT_FALSE(key("ConsoleA", "A", 1).consoleButton().has_value());
  EXPECT_EQ(ControllerKey::console(ControllerConsoleButton::select), key("ConsoleSelect", "Select"));
  EXPECT_EQ(ControllerKey::console(ControllerConsoleButton::left), key("ConsoleLeft", "\u2190"));

  // modifier() goes by the code: a wrong value and location still give shift.
  EXPECT_EQ(key("ShiftRight", "x", 7).modifier(), ControllerModifiers::shift());
  EXPECT_EQ(ControllerKey::controlLeft().modifier(), ControllerModifiers::control());
  EXPECT_EQ(key("AltRight", "Alt", 2).modifier(), ControllerModifiers::alt());
  EXPECT_EQ(ControllerKey::metaLeft().modifier(), ControllerModifiers::meta());
  EXPECT_TRUE(ControllerKey::letter('w').modifier().isEmpty());
}

// A valid binding has one to three keys, no code twice, and valid keys throughout.
TEST(ControllerBinding, Validity) {
  const auto w = ControllerKey::letter('w');
  EXPECT_TRUE((ControllerBinding{{w}}.isValid()));
  EXPECT_FALSE(ControllerBinding{}.isValid());
  // The extra parentheses are needed because the preprocessor would split the macro argument at
  // the commas inside the braces.
  EXPECT_FALSE((ControllerBinding{{w, ControllerKey::letter('a'), ControllerKey::letter('s'), ControllerKey::letter('d')}}
                    .isValid()));
  EXPECT_FALSE((ControllerBinding{{w, w}}.isValid()));
  // Both keys have the code KeyW, and the second is also invalid because of its uppercase value,
  // so two rules refuse this binding.
  EXPECT_FALSE((ControllerBinding{{w, key("KeyW", "W")}}.isValid()));
  EXPECT_FALSE((ControllerBinding{{key("F1", "F1")}}.isValid()));
}

// Modifiers move to the front and both groups keep their own order: w, ShiftLeft, a, AltRight
// becomes ShiftLeft, AltRight, w, a. Four keys are too many for a valid binding, but ordering does
// not depend on validity.
TEST(ControllerBinding, OrderedKeysPutModifiersFirst) {
  const ControllerBinding binding{
      {ControllerKey::letter('w'), ControllerKey::shiftLeft(), ControllerKey::letter('a'), key("AltRight", "Alt", 2)}};
  EXPECT_EQ(binding.orderedKeys(), (std::vector{ControllerKey::shiftLeft(), key("AltRight", "Alt", 2),
                                                ControllerKey::letter('w'), ControllerKey::letter('a')}));
}

TEST(ControllerBinding, JsonRoundTripAndStrictTypes) {
  using foundation::decodeFromJsonText;
  const ControllerBinding binding{{ControllerKey::shiftLeft(), ControllerKey::letter('w')}};
  const auto json = foundation::encodeToJson(binding).value();
  // Comparing the text also fixes the order of the members, which a comparison of parsed values
  // might not notice.
  EXPECT_EQ(foundation::jsonText(json),
            R"({"keys":[{"code":"ShiftLeft","key":"Shift","location":1},{"code":"KeyW","key":"w","location":0}]})");
  EXPECT_EQ(foundation::decodeFromJson<ControllerBinding>(json).value(), binding);
  // Decoding does not test validity, only shape and types.
  EXPECT_EQ(decodeFromJsonText<ControllerBinding>(R"({"keys":[]})").value(), ControllerBinding{});
  // In turn: no keys member, an object in place of the array, no location, location as text, code
  // as a number, and a fractional location. None of them is filled in or converted.
  for (const char* bad : {R"({})", R"({"keys":{}})", R"({"keys":[{"code":"KeyW","key":"w"}]})",
                          R"({"keys":[{"code":"KeyW","key":"w","location":"0"}]})",
                          R"({"keys":[{"code":1,"key":"w","location":0}]})",
                          R"({"keys":[{"code":"KeyW","key":"w","location":0.5}]})"}) {
    EXPECT_FALSE(decodeFromJsonText<ControllerBinding>(bad)) << bad;
  }
  // Modifiers are written as a bare number, not an object. 256 is one more than eight bits can
  // hold and is refused instead of wrapping to 0.
  EXPECT_EQ(foundation::jsonText(foundation::encodeToJson(ControllerModifiers{15}).value()), "15");
  EXPECT_FALSE(decodeFromJsonText<ControllerModifiers>("256"));
}

} // namespace
