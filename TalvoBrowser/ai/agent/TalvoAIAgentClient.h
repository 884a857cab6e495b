#pragma once
// The model side of the browsing agent: one request per step of the agent
// loop (streamed in the chat-completions dialect, so its text shows as the
// model writes it), carrying the whole conversation, the agent's
// instructions and its 17 tools in the dialect of the provider
// (chat-completions, messages or generate-content), and the reply read back
// into neutral text and tool calls within fixed limits. Stateless; it runs
// no tools and keeps no history.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/TalvoAIClient.h"
#include "ai/TalvoAIModels.h"
#include "ai/agent/TalvoAIAgentTypes.h"

using TalvoAIAgentResult = std::expected<TalvoAIAgentReply, TalvoAIStreamError>;

// A request on its way. Dropping it cancels the transfer; its completion is then never called.
class TalvoAIAgentTransfer {
public:
  ~TalvoAIAgentTransfer();
  TalvoAIAgentTransfer(const TalvoAIAgentTransfer&) = delete;
  TalvoAIAgentTransfer& operator=(const TalvoAIAgentTransfer&) = delete;

  struct Impl;

private:
  friend struct TalvoAIAgentClient;
  explicit TalvoAIAgentTransfer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl;
};

struct TalvoAIAgentClient {
  static constexpr std::size_t maximumBodyBytes = 2'000'000;
  static constexpr std::size_t maximumContentCharacters = 128'000;
  static constexpr std::size_t maximumToolCalls = 32;
  static constexpr std::size_t maximumCallIDCharacters = 256;
  static constexpr std::size_t maximumToolNameCharacters = 128;
  static constexpr std::size_t maximumArgumentCharacters = 128'000;
  static constexpr std::chrono::seconds requestTimeout{120};
  // Everything one streamed answer may send, events it keeps nothing of included.
  static constexpr std::size_t maximumStreamedBytes = 16'000'000;

  // The reply-language line in the app language, then the fixed instructions.
  static std::string systemPrompt();
  static std::string_view agentInstructions();
  // Always all 17, in their fixed order, in the chat-completions shape.
  static const nlohmann::ordered_json& toolDefinitions();

  using Completion = std::function<void(TalvoAIAgentResult)>;
  // A piece of the reply's text, as it arrives (streamed dialects only); the
  // completion's reply still holds the whole text.
  using TextHandler = std::function<void(const std::string&)>;
  // Starts at once; the completion runs on the main loop, never inside this call.
  // An empty credential is refused, except for a service on this computer. An
  // answer that is still coming after options.answerTimeLimit, or grows past
  // its length limits, is stopped and ends with the error that says so.
  static std::unique_ptr<TalvoAIAgentTransfer> send(const TalvoAIProvider& provider, std::string credential,
                                                    std::vector<TalvoAIAgentMessage> conversation,
                                                    Completion completion, TalvoAIClientOptions options = {},
                                                    TextHandler onText = {});

  static std::expected<std::string, TalvoAIClientError> endpointURL(const TalvoAIProvider& provider);
  static std::expected<TalvoAIHTTPRequest, TalvoAIClientError>
  makeURLRequest(const TalvoAIProvider& provider, const std::string& credential,
                 const std::vector<TalvoAIAgentMessage>& conversation);
  static nlohmann::ordered_json openAIBody(const std::string& model,
                                           const std::vector<TalvoAIAgentMessage>& conversation);
  static nlohmann::ordered_json anthropicBody(const std::string& model,
                                              const std::vector<TalvoAIAgentMessage>& conversation);
  static nlohmann::ordered_json geminiBody(const std::vector<TalvoAIAgentMessage>& conversation);

  // The answer's status and body, read as the dialect's reply.
  static std::expected<TalvoAIAgentReply, TalvoAIClientError> readReply(unsigned status, std::string_view body,
                                                                        TalvoAIWireDialect dialect);
  static std::expected<TalvoAIAgentReply, TalvoAIClientError> parseReply(const nlohmann::json& answer,
                                                                         TalvoAIWireDialect dialect);
  static std::expected<TalvoAIAgentReply, TalvoAIClientError>
  validatedReply(std::string content, std::vector<TalvoAIAgentToolCall> toolCalls);
};
