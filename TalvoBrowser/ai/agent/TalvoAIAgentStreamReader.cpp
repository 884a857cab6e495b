/*
 * Takes an answer through three stages: bytes are cut into lines, each line is sorted into event,
 * end marker or plain JSON, and events add to the text and half-built tool calls kept in the
 * reader. Call feed() for each part in order, stop once it returns false, then call finish() once,
 * since it moves the collected text and calls out. Errors met on the way are stored, and finish()
 * reports the first of them.
 */
#include "ai/agent/TalvoAIAgentStreamReader.h"

#include <nlohmann/json.hpp>

#include "ai/TalvoAIServerMessage.h"
#include "ai/agent/TalvoAIAgentClient.h"
#include "foundation/AsciiText.h"
#include "foundation/UUID.h"

namespace {

using Json = nlohmann::json;

constexpr std::string_view eventDataPrefix = "data:";
constexpr std::string_view eventDoneMarker = "[DONE]";
// Bytes a character may take at most: the character limits bound the bytes kept.
constexpr std::size_t bytesPerCharacter = 4;

// A JSON null counts as missing, so "finish_reason": null in a running stream does not look like
// an end.
const Json* memberOf(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string textMember(const Json& object, const char* key) {
  const auto* value = memberOf(object, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

} // namespace

bool TalvoAIAgentStreamReader::feed(std::string_view bytes, std::vector<std::string>& pieces) {
  if (failure || doneMarker) return false;
  const auto result = lines.feed(bytes, [&](std::string_view line) {
    handleLine(line, pieces);
    return !failure && !doneMarker;
  });
  // A line that outgrows the splitter's limit ends the reading as a failure.
  if (result == TalvoAILineSplitter::Result::tooLarge) fail(TalvoAIClientError::invalidResponse());
  return !failure && !doneMarker;
}

void TalvoAIAgentStreamReader::fail(TalvoAIClientError error) {
  // The first failure wins, so a later one cannot hide the cause.
  if (!failure) failure = std::move(error);
}

void TalvoAIAgentStreamReader::handleLine(std::string_view line, std::vector<std::string>& pieces) {
  if (line.starts_with(eventDataPrefix)) {
    const auto payload = foundation::trimmingCharacters(line.substr(eventDataPrefix.size()), " \t\v\f");
    if (payload == eventDoneMarker) {
      // Sets sawEnd too, so a stream whose choices held no finish_reason still counts as whole.
      doneMarker = sawEnd = true;
      return;
    }
    const auto event = Json::parse(payload, nullptr, false);
    // Parsing runs without exceptions; a payload that is no JSON object is skipped and does not
    // count as an event.
    if (event.is_discarded() || !event.is_object()) return;
    sawEvent = true;
    handleEvent(event, pieces);
    return;
  }
  if (line.front() != '{' && line.front() != '[') return;
  if (fallback.size() + line.size() > TalvoAIAgentClient::maximumBodyBytes)
    return fail(TalvoAIClientError::invalidResponse());
  fallback.append(line);
}

void TalvoAIAgentStreamReader::handleEvent(const Json& event, std::vector<std::string>& pieces) {
  // A service that fails part way says so in an event of its own.
  if (const auto* error = memberOf(event, "error")) {
    // Wraps the error under its key again so serverMessage() gets a whole JSON object, and
    // replaces invalid UTF-8, on which dump() would otherwise throw.
    auto message = talvoai::serverMessage(Json{{"error", *error}}.dump(-1, ' ', false, Json::error_handler_t::replace));
    return fail(TalvoAIClientError::serviceError(std::move(message)));
  }
  const auto* choices = memberOf(event, "choices");
  if (!choices || !choices->is_array() || choices->empty() || !choices->front().is_object()) return;
  const auto& choice = choices->front();
  // Read before the delta check, because a closing chunk may carry a reason and no delta.
  if (const auto* reason = memberOf(choice, "finish_reason"); reason && reason->is_string()) sawEnd = true;
  const auto* delta = memberOf(choice, "delta");
  if (!delta || !delta->is_object()) return;
  if (auto text = textMember(*delta, "content"); !text.empty()) {
    // Checked before appending: 128,000 characters times 4 gives a ceiling of 512,000 bytes.
    if (content.size() + text.size() > TalvoAIAgentClient::maximumContentCharacters * bytesPerCharacter)
      return fail(TalvoAIClientError::answerTooLong());
    content += text;
    pieces.push_back(std::move(text));
  }
  if (const auto* list = memberOf(*delta, "tool_calls"); list && list->is_array()) {
    for (const auto& piece : *list) {
      if (piece.is_object()) addCallPiece(piece);
      if (failure) return;
    }
  }
}

void TalvoAIAgentStreamReader::addCallPiece(const Json& piece) {
  std::optional<long long> index;
  if (const auto* value = memberOf(piece, "index"); value && value->is_number_integer())
    index = value->get<long long>();
  const auto id = textMember(piece, "id");
  // Pieces of one call share its index; a service that sends no index sends each call whole, under its id.
  PartialCall* call = nullptr;
  for (auto& each : calls) {
    // A piece with neither index nor id matches nothing and starts a call of its own.
    if ((index && each.index == index) || (!index && !id.empty() && each.id == id)) call = &each;
  }
  if (!call) {
    if (calls.size() >= TalvoAIAgentClient::maximumToolCalls) return fail(TalvoAIClientError::invalidResponse());
    call = &calls.emplace_back(PartialCall{index, {}, {}, {}});
  }
  if (call->id.empty()) call->id = id;
  const auto* function = memberOf(piece, "function");
  if (!function || !function->is_object()) return;
  if (call->name.empty()) call->name = textMember(*function, "name");
  // Arguments arrive as fragments, such as {"ur and then l":"x"}, and make valid JSON only once
  // joined, so they are not parsed here.
  call->arguments += textMember(*function, "arguments");
  if (call->id.size() > TalvoAIAgentClient::maximumCallIDCharacters * bytesPerCharacter ||
      call->name.size() > TalvoAIAgentClient::maximumToolNameCharacters * bytesPerCharacter)
    return fail(TalvoAIClientError::invalidResponse());
  if (call->arguments.size() > TalvoAIAgentClient::maximumArgumentCharacters * bytesPerCharacter)
    fail(TalvoAIClientError::answerTooLong());
}

std::expected<TalvoAIAgentReply, TalvoAIClientError> TalvoAIAgentStreamReader::finish() {
  if (!failure && !doneMarker) {
    // The last line may lack a line break. Its text still reaches content, but no feed() call is
    // left to hand its pieces on, so they are dropped.
    if (const auto line = lines.takeRest(); !line.empty()) {
      std::vector<std::string> ignored;
      handleLine(line, ignored);
    }
  }
  if (failure) return std::unexpected(*failure);
  if (!sawEvent && !doneMarker) {
    if (fallback.empty()) return std::unexpected(TalvoAIClientError::emptyResponse());
    return TalvoAIAgentClient::readReply(200, fallback, TalvoAIWireDialect::chatCompletions);
  }
  if (!sawEnd) return std::unexpected(TalvoAIClientError::interrupted());
  std::vector<TalvoAIAgentToolCall> complete;
  for (auto& call : calls) {
    if (call.name.empty()) continue;
    // Some services name no call: each still needs an id of its own for its result.
    if (call.id.empty()) call.id = call.name + "-" + foundation::UUID::random().uuidString();
    // A call may come without arguments; the reply still has to hold the JSON text of an object.
    if (call.arguments.empty()) call.arguments = "{}";
    complete.push_back({std::move(call.id), std::move(call.name), std::move(call.arguments)});
  }
  return TalvoAIAgentClient::validatedReply(std::move(content), std::move(complete));
}
