#pragma once
// Reads the agent's streamed chat-completions answer as it arrives: the
// "data:" events' text deltas go on at once, their tool-call pieces are put
// together by index, and "[DONE]" or a finish reason marks the answer whole.
// A server that ignores streaming and answers with one JSON body is read as
// that body. Bounded by the agent client's limits. Pure: no I/O.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ai/TalvoAIClientError.h"
#include "ai/TalvoAILineSplitter.h"
#include "ai/agent/TalvoAIAgentTypes.h"

class TalvoAIAgentStreamReader {
public:
  static constexpr std::size_t maxLineBytes = 1024 * 1024;

  // Appends the text pieces found in this part of the body to `pieces`;
  // false: nothing more is worth reading (the end, or a failure).
  bool feed(std::string_view bytes, std::vector<std::string>& pieces);
  // The body is over: the whole reply, or why there is none. A stream that
  // stopped before its end is `interrupted`, whatever text came.
  std::expected<TalvoAIAgentReply, TalvoAIClientError> finish();

  // An event came: a transfer that breaks now broke part way.
  bool hasStarted() const { return sawEvent; }

private:
  struct PartialCall {
    std::optional<long long> index;
    std::string id;
    std::string name;
    std::string arguments;
  };

  void handleLine(std::string_view line, std::vector<std::string>& pieces);
  void handleEvent(const nlohmann::json& event, std::vector<std::string>& pieces);
  void addCallPiece(const nlohmann::json& piece);
  void fail(TalvoAIClientError error);

  TalvoAILineSplitter lines{maxLineBytes};
  bool sawEvent = false;
  bool sawEnd = false;
  bool doneMarker = false;
  std::optional<TalvoAIClientError> failure;
  std::string content;
  std::vector<PartialCall> calls;
  std::string fallback; // JSON-looking lines: an answer that was not streamed
};
