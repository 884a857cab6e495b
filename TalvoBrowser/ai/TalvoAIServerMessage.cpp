/*
 * Turns the body of a refused request into one short line for display. serverMessage cuts the body
 * to its read limit, trims it and picks a path: JSON goes through jsonMessage, markup through
 * textOfMarkup, and other text straight on. Each path ends in plainLine and boundedForDisplay, so
 * line breaks and length are handled in one place. No state is kept between calls.
 */
#include "ai/TalvoAIServerMessage.h"

#include <array>

#include <nlohmann/json.hpp>

#include "ai/TalvoAIText.h"
#include "foundation/AsciiText.h"
#include "foundation/Utf8.h"

namespace {

using Json = nlohmann::json;

std::string stringAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// {"error": {"message": ...}}, {"error": "..."}, {"message": ...} or {"detail": "..."}.
std::string jsonMessage(const Json& body) {
  if (!body.is_object()) return {};
  if (const auto error = body.find("error"); error != body.end()) {
    // An error string wins even when it is empty; an error object without a message falls through
    // to the outer fields.
    if (error->is_string()) return error->get<std::string>();
    if (error->is_object()) {
      if (auto message = stringAt(*error, "message"); !message.empty()) return message;
    }
  }
  if (auto message = stringAt(body, "message"); !message.empty()) return message;
  return stringAt(body, "detail");
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  return at <= text.size() && foundation::hasPrefixIgnoringAsciiCase(text.substr(at), word);
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> entities{
    {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}}};

// Markup's text: tags dropped (with what scripts and styles hold), the common entities read.
std::string textOfMarkup(std::string_view body) {
  std::string text;
  std::size_t at = 0;
  while (at < body.size()) {
    const char c = body[at];
    if (c == '<') {
      for (const std::string_view hidden : {std::string_view("script"), std::string_view("style")}) {
        if (!startsWithNoCase(body, at + 1, hidden)) continue;
        const std::string closing = "</" + std::string(hidden);
        std::size_t end = at + 1;
        while (end < body.size() && !startsWithNoCase(body, end, closing)) ++end;
        // Jumps to the closing tag, so the search below drops that too; without a closing tag, at
        // reaches the end and the scan stops.
        at = end;
        break;
      }
      const auto close = body.find('>', at);
      if (close == std::string_view::npos) break;
      // A space stands in for the tag so that words on both sides stay apart; plainLine later
      // merges the extra ones.
      text += ' ';
      at = close + 1;
      continue;
    }
    if (c == '&') {
      bool matched = false;
      for (const auto& [entity, replacement] : entities) {
        if (!body.substr(at).starts_with(entity)) continue;
        text += replacement;
        // Steps past the entity without reading its replacement again, so "&amp;lt;" becomes
        // "&lt;" and not "<".
        at += entity.size();
        matched = true;
        break;
      }
      if (matched) continue;
    }
    text += c;
    ++at;
  }
  return text;
}

// One line of well-formed text: white space and control characters runs become one space.
std::string plainLine(std::string_view text) {
  std::string line;
  bool space = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto point = foundation::decodeUtf8At(text, at);
    at += point.length;
    if (point.value < 0x20 || point.value == 0x7F || point.value == ' ') {
      // The space waits until another character follows, so both ends stay bare: " a \n b " gives
      // "a b".
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    foundation::appendUtf8(line, point.value);
  }
  return line;
}

} // namespace

namespace talvoai {

std::string serverMessage(std::string_view body) {
  body = body.substr(0, serverMessageReadBytes);
  const auto trimmed = foundation::trimmingCharacters(body, foundation::asciiWhiteSpace);
  if (trimmed.starts_with('{')) {
    // With exceptions off, bad JSON comes back discarded; a JSON body cut short at the read limit
    // does too, and is then handled as text.
    const auto parsed = Json::parse(trimmed, nullptr, false);
    // A JSON body without a message says nothing a person could read.
    if (!parsed.is_discarded()) return boundedForDisplay(plainLine(jsonMessage(parsed)), serverMessageShownBytes);
  }
  const auto message = trimmed.find('<') != std::string_view::npos ? textOfMarkup(trimmed) : std::string(trimmed);
  return boundedForDisplay(plainLine(message), serverMessageShownBytes);
}

} // namespace talvoai
