// libFuzzer harness for the agent's streamed chat-completions answers: the
// event reader fed whole and fed in small pieces must give the same text
// pieces and the same reply, the pieces must make up the reply's text, and a
// refusal body's message stays short, plain and well-formed.
// Build it like the harnesses of the shared fuzz tools, linking talvo_ai.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ai/TalvoAIServerMessage.h"
#include "ai/agent/TalvoAIAgentStreamReader.h"
#include "foundation/Utf8.h"

namespace {

#define AGENT_STREAM_CHECK(condition) \
  do {                                \
    if (!(condition)) std::abort();   \
  } while (false)

struct StreamRead {
  std::vector<std::string> pieces;
  std::expected<TalvoAIAgentReply, TalvoAIClientError> reply;
};

StreamRead readAgentStream(std::string_view body, std::size_t pieceSize) {
  TalvoAIAgentStreamReader reader;
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < body.size(); at += pieceSize)
    if (!reader.feed(body.substr(at, pieceSize), pieces)) break;
  return {std::move(pieces), reader.finish()};
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& piece : pieces) all += piece;
  return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t pieceSize = 1 + data[0] % 16;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);

  const auto whole = readAgentStream(body, body.size() + 1);
  const auto cut = readAgentStream(body, pieceSize);
  for (const auto& piece : whole.pieces) AGENT_STREAM_CHECK(!piece.empty());
  AGENT_STREAM_CHECK(joined(cut.pieces) == joined(whole.pieces));
  AGENT_STREAM_CHECK(cut.reply.has_value() == whole.reply.has_value());
  if (whole.reply) {
    AGENT_STREAM_CHECK(cut.reply->content == whole.reply->content);
    AGENT_STREAM_CHECK(cut.reply->toolCalls.size() == whole.reply->toolCalls.size());
    // Streamed text is the reply's text; an answer that was not streamed gives no pieces.
    AGENT_STREAM_CHECK(whole.pieces.empty() || joined(whole.pieces) == whole.reply->content);
    for (const auto& call : whole.reply->toolCalls) AGENT_STREAM_CHECK(!call.id.empty() && !call.name.empty());
  } else {
    AGENT_STREAM_CHECK(cut.reply.error().kind == whole.reply.error().kind);
  }

  const auto message = talvoai::serverMessage(body);
  AGENT_STREAM_CHECK(message.size() <= talvoai::serverMessageShownBytes + std::string_view("…").size());
  AGENT_STREAM_CHECK(foundation::isUtf8(message));
  for (const char c : message) AGENT_STREAM_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  return 0;
}
