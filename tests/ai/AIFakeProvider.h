#pragma once
// Provider fakes for the AI suites: event lines in each dialect, a loopback
// HTTPS answer made of them, and a collector that runs one stream.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/TalvoAIClient.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

namespace aitest {

inline std::string dataLine(const nlohmann::json& event) { return "data: " + event.dump() + "\n\n"; }

inline std::string openAIEvent(const std::string& text) {
  return dataLine({{"choices", {{{"delta", {{"content", text}}}}}}});
}
inline std::string anthropicEvent(const std::string& text) {
  return dataLine({{"type", "content_block_delta"}, {"delta", {{"type", "text_delta"}, {"text", text}}}});
}
inline std::string geminiEvent(const std::string& text) {
  return dataLine({{"candidates", {{{"content", {{"parts", {{{"text", text}}}}}}}}}});
}

inline std::string eventFor(TalvoAIWireDialect dialect, const std::string& text) {
  switch (dialect) {
  case TalvoAIWireDialect::chatCompletions: return openAIEvent(text);
  case TalvoAIWireDialect::messages: return anthropicEvent(text);
  case TalvoAIWireDialect::generateContent: return geminiEvent(text);
  }
  return {};
}

// Server-sent events, one write per chunk.
inline testsupport::LoopbackResponse eventStream(std::vector<std::string> chunks) {
  testsupport::LoopbackResponse response;
  response.contentType = "text/event-stream";
  response.chunks = std::move(chunks);
  response.chunkInterval = std::chrono::milliseconds(5);
  return response;
}

inline TalvoAIRequest requestFor(TalvoAIProviderType type, std::string baseURL) {
  TalvoAIRequest request;
  request.providerType = type;
  request.baseURL = std::move(baseURL);
  request.credential = "sk-test";
  request.model = "model-x";
  request.messages.push_back({foundation::UUID::random(), TalvoAIMessage::Role::user, "Hello"});
  return request;
}

struct StreamRun {
  std::vector<std::string> pieces;
  bool finished = false;
  std::optional<TalvoAIStreamError> error;
  std::unique_ptr<TalvoAIStream> stream;

  std::string text() const {
    std::string all;
    for (const auto& piece : pieces) all += piece;
    return all;
  }

  void start(TalvoAIRequest request) {
    stream = TalvoAIClient::stream(std::move(request),
                                   {.onPiece = [this](std::string piece) { pieces.push_back(std::move(piece)); },
                                    .onFinish =
                                        [this](std::optional<TalvoAIStreamError> failure) {
                                          finished = true;
                                          error = std::move(failure);
                                        }},
                                   {.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()});
  }

  bool waitUntilFinished() {
    return testsupport::spinUntil([this] { return finished; });
  }
};

// A short idle limit also runs while the request connects and waits for the answer's head, which takes
// longer on a busy machine. `attempt` runs with the limit given, and again with longer ones while it says
// the limit ran out before the answer's first piece came; the run to check is the last one.
inline void withIdleLimitsFrom(std::chrono::milliseconds first,
                               const std::function<bool(std::chrono::milliseconds)>& attempt) {
  for (auto limit = first; attempt(limit) && limit < testsupport::defaultWait; limit *= 4) {}
}

inline std::optional<TalvoAIClientError> clientError(const std::optional<TalvoAIStreamError>& error) {
  if (!error) return std::nullopt;
  if (const auto* client = std::get_if<TalvoAIClientError>(&*error)) return *client;
  return std::nullopt;
}

} // namespace aitest
