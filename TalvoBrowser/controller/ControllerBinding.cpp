/*
 * Turns typed key combinations into bindings, checks and orders their keys, and converts them to
 * and from JSON. Both parsers split the text at plus signs, trim and lowercase each part and look
 * up its name, one among keyboard keys and the other among console buttons. An empty or unknown
 * name ends the parse with an error, while a repeated key is merged. jsonDecode() does not apply
 * the limits itself, so a decoded binding needs isValid() before they can be relied on.
 */
#include "controller/ControllerBinding.h"

#include <optional>

#include "controller/ControllerText.h"
#include "foundation/AsciiText.h"

namespace {

// Empty parts are kept so that the parsers can reject them: "W+" gives "W" and an empty part, and
// an empty text gives one empty part. The views point into the text, which must outlive them.
std::vector<std::string_view> splitAtPlus(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
}

// Expects a lowercased name; "W" would not be found. A modifier named without a side means the
// left key, and the right one answers only to its full name, such as "shiftright".
std::optional<ControllerKey> keyboardKeyNamed(const std::string& name) {
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return ControllerKey::letter(name[0]);
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return ControllerKey::digit(name[0]);
  struct Name {
    std::string_view name;
    const ControllerKey& (*key)();
  };
  static const Name named[] = {
      {"up", &ControllerKey::arrowUp},         {"arrowup", &ControllerKey::arrowUp},
      {"\u2191", &ControllerKey::arrowUp},     {"down", &ControllerKey::arrowDown},
      {"arrowdown", &ControllerKey::arrowDown}, {"\u2193", &ControllerKey::arrowDown},
      {"left", &ControllerKey::arrowLeft},     {"arrowleft", &ControllerKey::arrowLeft},
      {"\u2190", &ControllerKey::arrowLeft},   {"right", &ControllerKey::arrowRight},
      {"arrowright", &ControllerKey::arrowRight}, {"\u2192", &ControllerKey::arrowRight},
      {"space", &ControllerKey::space},        {"enter", &ControllerKey::enter},
      {"esc", &ControllerKey::escape},         {"escape", &ControllerKey::escape},
      {"tab", &ControllerKey::tab},            {"shift", &ControllerKey::shiftLeft},
      {"shiftleft", &ControllerKey::shiftLeft}, {"ctrl", &ControllerKey::controlLeft},
      {"control", &ControllerKey::controlLeft}, {"controlleft", &ControllerKey::controlLeft},
      {"alt", &ControllerKey::altLeft},        {"altleft", &ControllerKey::altLeft},
      {"meta", &ControllerKey::metaLeft},      {"metaleft", &ControllerKey::metaLeft},
  };
  for (const auto& entry : named)
    if (entry.name == name) return entry.key();
  if (name == "shiftright") return ControllerKey{"ShiftRight", "Shift", 2};
  if (name == "controlright") return ControllerKey{"ControlRight", "Control", 2};
  if (name == "altright") return ControllerKey{"AltRight", "Alt", 2};
  if (name == "metaright") return ControllerKey{"MetaRight", "Meta", 2};
  return std::nullopt;
}

// The name must already be in lower case. The label is lowercased for the comparison but the raw
// name is not, so a raw name with capitals could match only through its label.
std::optional<ControllerConsoleButton> consoleButtonNamed(const std::string& name) {
  for (const auto button : allControllerConsoleButtons) {
    if (name == toRaw(button) || name == foundation::asciiLowercased(label(button))) return button;
  }
  return std::nullopt;
}

bool hasCode(const std::vector<ControllerKey>& keys, const std::string& code) {
  for (const auto& key : keys)
    if (key.code == code) return true;
  return false;
}

} // namespace

std::string_view toRaw(ControllerBindingExpressionError error) {
  switch (error) {
  case ControllerBindingExpressionError::emptyKey: return "emptyKey";
  case ControllerBindingExpressionError::tooLong: return "tooLong";
  case ControllerBindingExpressionError::unsupportedKey: return "unsupportedKey";
  case ControllerBindingExpressionError::tooManyKeys: return "tooManyKeys";
  }
  return "unsupportedKey";
}

// The count is checked first, so the search for equal codes compares at most three pairs.
bool ControllerBinding::isValid() const {
  if (keys.empty() || keys.size() > maximumKeys) return false;
  for (const auto& key : keys)
    if (!key.isValid()) return false;
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::size_t j = i + 1; j < keys.size(); ++j)
      if (keys[i].code == keys[j].code) return false;
  return true;
}

// Two passes keep the order within each group: W, Shift, A becomes Shift, W, A. The binding itself
// is unchanged, so expression() still gives the user's order.
std::vector<ControllerKey> ControllerBinding::orderedKeys() const {
  std::vector<ControllerKey> result;
  result.reserve(keys.size());
  for (const auto& key : keys)
    if (key.isModifier()) result.push_back(key);
  for (const auto& key : keys)
    if (!key.isModifier()) result.push_back(key);
  return result;
}

std::string ControllerBinding::expression() const {
  std::string text;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) text += '+';
    text += keys[i].expressionName();
  }
  return text;
}

std::expected<ControllerBinding, ControllerBindingExpressionError> ControllerBinding::fromExpression(
    std::string_view text) {
  // Counts bytes before any trimming, so spaces count too and an arrow sign takes three bytes in
  // UTF-8.
  if (text.size() > maximumExpressionBytes) return std::unexpected(ControllerBindingExpressionError::tooLong);
  ControllerBinding binding;
  for (const auto part : splitAtPlus(text)) {
    const std::string_view name = controllertext::trimmed(part);
    if (name.empty()) return std::unexpected(ControllerBindingExpressionError::emptyKey);
    const auto key = keyboardKeyNamed(foundation::asciiLowercased(name));
    if (!key) return std::unexpected(ControllerBindingExpressionError::unsupportedKey);
    // Duplicates are judged by code, as in isValid(). "Shift+ShiftLeft" therefore gives a single
    // key.
    if (!hasCode(binding.keys, key->code)) binding.keys.push_back(*key);
    // Checked after each part, once duplicates are merged: "W+W+A+S" passes with three keys, while
    // "W+A+S+D" fails at D. Names after the fourth distinct key are not looked at.
    if (binding.keys.size() > maximumKeys) return std::unexpected(ControllerBindingExpressionError::tooManyKeys);
  }
  return binding;
}

std::expected<ControllerBinding, ControllerBindingExpressionError> ControllerBinding::fromConsoleExpression(
    std::string_view text) {
  if (text.size() > maximumExpressionBytes) return std::unexpected(ControllerBindingExpressionError::tooLong);
  ControllerBinding binding;
  for (const auto part : splitAtPlus(text)) {
    const std::string_view name = controllertext::trimmed(part);
    if (name.empty()) return std::unexpected(ControllerBindingExpressionError::emptyKey);
    const auto button = consoleButtonNamed(foundation::asciiLowercased(name));
    if (!button) return std::unexpected(ControllerBindingExpressionError::unsupportedKey);
    ControllerKey key = ControllerKey::console(*button);
    bool seen = false;
    for (const auto& existing : binding.keys) seen = seen || existing == key;
    if (!seen) binding.keys.push_back(std::move(key));
  }
  // Counted only after the loop, unlike in the keyboard form, so an unknown name at the end is
  // reported ahead of too many buttons.
  if (binding.keys.empty() || binding.keys.size() > maximumKeys)
    return std::unexpected(ControllerBindingExpressionError::tooManyKeys);
  return binding;
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerBinding& binding) {
  auto object = encoder.object();
  object.encode("keys", binding.keys);
  return object.take();
}

ControllerBinding jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerBinding>) {
  return {decoder.decode<std::vector<ControllerKey>>("keys")};
}
