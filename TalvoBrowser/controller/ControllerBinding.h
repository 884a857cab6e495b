#pragma once
// The keys one control holds while pressed, and the two text forms in which a
// user types a binding: keyboard ("Shift+W") and console ("Start+A").
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerKey.h"

enum class ControllerBindingExpressionError { emptyKey, tooLong, unsupportedKey, tooManyKeys };

std::string_view toRaw(ControllerBindingExpressionError error);

struct ControllerBinding {
  std::vector<ControllerKey> keys;

  static constexpr std::size_t maximumKeys = 3;
  static constexpr std::size_t maximumExpressionBytes = 96;

  bool operator==(const ControllerBinding&) const = default;

  // 1 to 3 valid keys with distinct codes.
  bool isValid() const;
  // Modifier keys first, each group in the user's order.
  std::vector<ControllerKey> orderedKeys() const;
  // Display and edit form: the keys' names joined with "+".
  std::string expression() const;

  static std::expected<ControllerBinding, ControllerBindingExpressionError> fromExpression(std::string_view text);
  static std::expected<ControllerBinding, ControllerBindingExpressionError> fromConsoleExpression(std::string_view text);
};

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerBinding& binding);
ControllerBinding jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerBinding>);
