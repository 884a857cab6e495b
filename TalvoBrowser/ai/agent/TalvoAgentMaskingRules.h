#pragma once
// The rules the agent's masking goes by: secrets after their label and
// secrets by their shape, each compiled once. TalvoAgentMasking.h applies
// them to each form a page is handed over in.
#include <string>
#include <string_view>
#include <vector>

#include "ai/agent/TalvoAgentRegex.h"

namespace talvoagent::maskingrules {

inline constexpr const char* valueMask = "[REDACTED_VALUE]";
inline constexpr const char* keyMask = "[REDACTED_KEY]";

// A secret a label names: found after its label in the same text, or at the
// start of the next text of a page when the label ended the one before.
struct LabelledSecret {
  Regex inside;    // label, separator, value
  Regex endsLabel; // a text that ends with the label
  Regex leading;   // the value at the start of a text
  const char* inlineReplacement;
  const char* leadingReplacement;
};

const std::vector<LabelledSecret>& labelledSecrets();

struct ShapeRule {
  Regex expression;
  const char* replacement;
};

// Tokens by their shape, wherever they stand (an address's path included); the first is a bearer token.
const std::vector<ShapeRule>& tokenShapes();
// What a page's text says of a person: cards (with the expiry and code that
// follow the number), IBANs, lines of a key, what forms hold, telephone numbers.
const std::vector<ShapeRule>& personalShapes();
// A private key's whole block, or what the text holds of it from its first line.
const Regex& pemBlock();
// An http(s) address written in a text.
const Regex& addressInText();
// A query or fragment name that says its value is secret or personal.
bool namesSecret(std::string_view name);
// Text the rules can read: bytes that are no UTF-8 become U+FFFD; what still
// is not (a NUL) is withheld whole rather than passed on unread.
std::string readable(std::string_view input);

} // namespace talvoagent::maskingrules
