/*
 * Turns one JSON text into a message, or into nothing. The parser first demands an object with a
 * kind and a well-formed frame key, then reads only the field that belongs to that kind, leaving
 * the others at their defaults. A wait without a boolean "top" is dropped, while a missing or
 * unsuitable field of another kind still lets the message through.
 */
#include "nembra/WebControllerPageMessage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "foundation/Utf8.h"

namespace nembra {

namespace {

// Upper-case digits are refused, so a key has a single spelling.
bool isFrameKey(std::string_view text) {
  return text.size() == WebControllerPageMessage::frameKeyLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool isPageReleaseReason(std::string_view reason) {
  static constexpr std::array<std::string_view, 4> reasons{"blur", "hidden-page", "pagehide", "frame-gone"};
  return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
}

// A field of another type counts as missing; reading it as a string would throw.
std::optional<std::string> stringField(const nlohmann::json& object, const char* name) {
  const auto field = object.find(name);
  if (field == object.end() || !field->is_string()) return std::nullopt;
  return field->get<std::string>();
}

using Kind = WebControllerPageMessage::Kind;

Kind kindNamed(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Kind>, 6> kinds{{
      {"wait", Kind::wait},
      {"probe", Kind::probe},
      {"ready", Kind::ready},
      {"release", Kind::release},
      {"failed", Kind::failed},
      {"focus", Kind::focus},
  }};
  for (const auto& [text, kind] : kinds)
    if (text == name) return kind;
  return Kind::other;
}

} // namespace

std::optional<WebControllerPageMessage> parseWebControllerPageMessage(std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value, which fails the object
  // check below.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto kind = stringField(json, "kind");
  auto frame = stringField(json, "frame");
  if (!kind || !frame || !isFrameKey(*frame)) return std::nullopt;

  WebControllerPageMessage message;
  message.kind = kindNamed(*kind);
  message.frame = *frame;
  switch (message.kind) {
  case Kind::wait: {
    const auto top = json.find("top");
    if (top == json.end() || !top->is_boolean()) return std::nullopt;
    message.isTop = top->get<bool>();
    break;
  }
  case Kind::probe: message.token = stringField(json, "token"); break;
  case Kind::ready: message.session = stringField(json, "session"); break;
  case Kind::release:
    // The release itself still counts when its reason is unknown: a page that says "navigation"
    // gets a message with no reason.
    if (auto reason = stringField(json, "reason"); reason && isPageReleaseReason(*reason)) message.reason = reason;
    break;
  case Kind::failed:
    message.failureMessage =
        foundation::utf8Prefix(stringField(json, "message").value_or(""), WebControllerPageMessage::maximumFailureBytes);
    break;
  case Kind::focus:
  case Kind::other: break;
  }
  return message;
}

} // namespace nembra
