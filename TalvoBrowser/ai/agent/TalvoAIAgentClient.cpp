#include "ai/agent/TalvoAIAgentClient.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "ai/TalvoAIServerMessage.h"
#include "ai/agent/TalvoAIAgentStreamReader.h"

#include "ai/agent/TalvoAgentText.h"
#include "browser-model/UnicodeText.h"
#include "foundation/PercentEncoding.h"
#include "foundation/UUID.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

namespace {

using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

constexpr std::string_view modelsPrefix = "models/";
constexpr std::string_view geminiVersionPath = "/v1beta";

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string textOrEmpty(const std::optional<std::string>& value) { return value.value_or(std::string()); }

// The arguments text as a JSON object; none when it is not one.
std::optional<OrderedJson> argumentObject(const std::string& arguments) {
  auto parsed = OrderedJson::parse(arguments, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> stringMember(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

bool isListOfObjects(const Json* value) {
  if (!value || !value->is_array()) return false;
  for (const auto& element : *value)
    if (!element.is_object()) return false;
  return true;
}

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::expected<TalvoAIAgentReply, TalvoAIClientError> parseChatCompletions(const Json& answer) {
  const auto* choices = member(answer, "choices");
  if (!isListOfObjects(choices) || choices->empty()) return std::unexpected(TalvoAIClientError::invalidResponse());
  const auto* message = member(choices->front(), "message");
  if (!message || !message->is_object()) return std::unexpected(TalvoAIClientError::invalidResponse());
  std::string content = stringMember(*message, "content").value_or("");
  std::vector<TalvoAIAgentToolCall> calls;
  if (const auto* list = member(*message, "tool_calls"); list && list->is_array()) {
    for (const auto& element : *list) {
      if (!element.is_object()) continue;
      auto id = stringMember(element, "id");
      const auto* function = member(element, "function");
      if (!id || !function || !function->is_object()) continue;
      auto name = stringMember(*function, "name");
      auto arguments = stringMember(*function, "arguments");
      if (!name || !arguments) continue;
      calls.push_back({std::move(*id), std::move(*name), std::move(*arguments)});
    }
  }
  return TalvoAIAgentClient::validatedReply(std::move(content), std::move(calls));
}

std::expected<TalvoAIAgentReply, TalvoAIClientError> parseMessages(const Json& answer) {
  const auto* content = member(answer, "content");
  if (!isListOfObjects(content)) return std::unexpected(TalvoAIClientError::invalidResponse());
  std::string text;
  std::vector<TalvoAIAgentToolCall> calls;
  for (const auto& block : *content) {
    const auto type = stringMember(block, "type");
    if (type == "text") {
      if (auto piece = stringMember(block, "text")) text += *piece;
    } else if (type == "tool_use") {
      auto id = stringMember(block, "id");
      auto name = stringMember(block, "name");
      const auto* input = member(block, "input");
      if (!id || !name || !input || !(input->is_object() || input->is_array())) continue;
      calls.push_back({std::move(*id), std::move(*name), compact(*input)});
    }
  }
  return TalvoAIAgentClient::validatedReply(std::move(text), std::move(calls));
}

std::expected<TalvoAIAgentReply, TalvoAIClientError> parseGenerateContent(const Json& answer) {
  const auto* candidates = member(answer, "candidates");
  if (!isListOfObjects(candidates) || candidates->empty())
    return std::unexpected(TalvoAIClientError::invalidResponse());
  const auto* content = member(candidates->front(), "content");
  if (!content || !content->is_object()) return std::unexpected(TalvoAIClientError::invalidResponse());
  const auto* parts = member(*content, "parts");
  if (!parts || !parts->is_array()) return std::unexpected(TalvoAIClientError::invalidResponse());
  std::string text;
  std::vector<TalvoAIAgentToolCall> calls;
  for (const auto& part : *parts) {
    if (auto piece = stringMember(part, "text")) text += *piece;
    const auto* call = member(part, "functionCall");
    if (!call || !call->is_object()) continue;
    auto name = stringMember(*call, "name");
    const auto* args = member(*call, "args");
    if (!name || !args || !(args->is_object() || args->is_array())) continue;
    // The dialect names no call; each gets its own id.
    calls.push_back({*name + "-" + foundation::UUID::random().uuidString(), *name, compact(*args)});
  }
  return TalvoAIAgentClient::validatedReply(std::move(text), std::move(calls));
}

} // namespace

// ---- the conversation in each dialect ----------------------------------------

OrderedJson TalvoAIAgentClient::openAIBody(const std::string& model,
                                           const std::vector<TalvoAIAgentMessage>& conversation) {
  OrderedJson messages = OrderedJson::array();
  messages.push_back(OrderedJson{{"role", "system"}, {"content", systemPrompt()}});
  for (const auto& message : conversation) {
    switch (message.role) {
    case TalvoAIAgentMessage::Role::user:
      messages.push_back(OrderedJson{{"role", "user"}, {"content", textOrEmpty(message.content)}});
      break;
    case TalvoAIAgentMessage::Role::assistant: {
      OrderedJson entry{{"role", "assistant"},
                        {"content", message.content ? OrderedJson(*message.content) : OrderedJson(nullptr)}};
      if (!message.toolCalls.empty()) {
        OrderedJson calls = OrderedJson::array();
        for (const auto& call : message.toolCalls)
          calls.push_back(OrderedJson{{"id", call.id},
                                      {"type", "function"},
                                      {"function", {{"name", call.name}, {"arguments", call.arguments}}}});
        entry["tool_calls"] = std::move(calls);
      }
      messages.push_back(std::move(entry));
      break;
    }
    case TalvoAIAgentMessage::Role::tool:
      messages.push_back(OrderedJson{{"role", "tool"},
                                     {"tool_call_id", textOrEmpty(message.toolCallID)},
                                     {"content", textOrEmpty(message.content)}});
      break;
    }
  }
  return OrderedJson{{"model", model},
                     {"messages", std::move(messages)},
                     {"tools", toolDefinitions()},
                     {"tool_choice", "auto"},
                     {"stream", true}};
}

OrderedJson TalvoAIAgentClient::anthropicBody(const std::string& model,
                                              const std::vector<TalvoAIAgentMessage>& conversation) {
  OrderedJson messages = OrderedJson::array();
  for (const auto& message : conversation) {
    switch (message.role) {
    case TalvoAIAgentMessage::Role::user:
      messages.push_back(OrderedJson{{"role", "user"}, {"content", textOrEmpty(message.content)}});
      break;
    case TalvoAIAgentMessage::Role::assistant: {
      OrderedJson blocks = OrderedJson::array();
      if (message.content && !message.content->empty())
        blocks.push_back(OrderedJson{{"type", "text"}, {"text", *message.content}});
      for (const auto& call : message.toolCalls) {
        auto input = argumentObject(call.arguments);
        if (!input) continue;
        blocks.push_back(OrderedJson{{"type", "tool_use"}, {"id", call.id}, {"name", call.name}, {"input", *input}});
      }
      messages.push_back(OrderedJson{{"role", "assistant"}, {"content", std::move(blocks)}});
      break;
    }
    case TalvoAIAgentMessage::Role::tool: {
      OrderedJson result{{"type", "tool_result"},
                         {"tool_use_id", textOrEmpty(message.toolCallID)},
                         {"content", textOrEmpty(message.content)}};
      // A run of tool results goes back as one user turn.
      auto& last = messages.empty() ? messages : messages.back();
      const bool continuesRun = !messages.empty() && last["role"] == "user" && last["content"].is_array() &&
                                !last["content"].empty() && last["content"].back().value("type", "") == "tool_result";
      if (continuesRun) {
        last["content"].push_back(std::move(result));
      } else {
        messages.push_back(OrderedJson{{"role", "user"}, {"content", OrderedJson::array({std::move(result)})}});
      }
      break;
    }
    }
  }
  OrderedJson tools = OrderedJson::array();
  for (const auto& tool : toolDefinitions()) {
    const auto function = tool.find("function");
    if (function == tool.end() || !function->is_object()) continue;
    const auto name = function->find("name"), description = function->find("description"),
               parameters = function->find("parameters");
    if (name == function->end() || description == function->end() || parameters == function->end()) continue;
    tools.push_back(OrderedJson{{"name", *name}, {"description", *description}, {"input_schema", *parameters}});
  }
  return OrderedJson{{"model", model},
                     {"system", systemPrompt()},
                     {"messages", std::move(messages)},
                     {"tools", std::move(tools)},
                     {"max_tokens", TalvoAIClient::anthropicMaxTokens}};
}

OrderedJson TalvoAIAgentClient::geminiBody(const std::vector<TalvoAIAgentMessage>& conversation) {
  OrderedJson contents = OrderedJson::array();
  for (const auto& message : conversation) {
    switch (message.role) {
    case TalvoAIAgentMessage::Role::user:
      contents.push_back(
          OrderedJson{{"role", "user"}, {"parts", OrderedJson::array({{{"text", textOrEmpty(message.content)}}})}});
      break;
    case TalvoAIAgentMessage::Role::assistant: {
      OrderedJson parts = OrderedJson::array();
      if (message.content) parts.push_back(OrderedJson{{"text", *message.content}});
      for (const auto& call : message.toolCalls)
        parts.push_back(OrderedJson{
            {"functionCall",
             {{"name", call.name}, {"args", argumentObject(call.arguments).value_or(OrderedJson::object())}}}});
      contents.push_back(OrderedJson{{"role", "model"}, {"parts", std::move(parts)}});
      break;
    }
    case TalvoAIAgentMessage::Role::tool:
      contents.push_back(
          OrderedJson{{"role", "user"},
                      {"parts", OrderedJson::array({{{"functionResponse",
                                                      {{"name", message.toolName.value_or("tool")},
                                                       {"response", {{"result", textOrEmpty(message.content)}}}}}}})}});
      break;
    }
  }
  OrderedJson declarations = OrderedJson::array();
  for (const auto& tool : toolDefinitions()) {
    const auto function = tool.find("function");
    if (function == tool.end() || !function->is_object()) continue;
    declarations.push_back(OrderedJson{{"name", function->value("name", "")},
                                       {"description", function->value("description", "")},
                                       {"parameters", function->value("parameters", OrderedJson::object())}});
  }
  return OrderedJson{{"systemInstruction", {{"parts", OrderedJson::array({{{"text", systemPrompt()}}})}}},
                     {"contents", std::move(contents)},
                     {"tools", OrderedJson::array({{{"functionDeclarations", std::move(declarations)}}})}};
}

// ---- the request -------------------------------------------------------------

std::expected<std::string, TalvoAIClientError> TalvoAIAgentClient::endpointURL(const TalvoAIProvider& provider) {
  const auto dialect = TalvoAIProviderTypes::dialect(provider.type);
  if (dialect != TalvoAIWireDialect::generateContent) {
    // The chat's own path rules; its query items belong to generate-content only.
    TalvoAIRequest request;
    request.providerType = provider.type;
    request.baseURL = provider.baseURL;
    request.model = provider.selectedModel;
    return TalvoAIClient::endpointURL(request);
  }
  auto components = TalvoAIClient::validatedComponents(provider.baseURL);
  if (!components) return std::unexpected(components.error());
  std::string path = TalvoAIClient::trimmingTrailingSlashes(components->percentEncodedPath);
  if (!endsWith(path, geminiVersionPath)) path += geminiVersionPath;
  std::string_view model = ostrel::text::trimmingWhiteSpace(provider.selectedModel);
  if (model.starts_with(modelsPrefix)) model.remove_prefix(modelsPrefix.size());
  if (model.empty() || model.find('/') != std::string_view::npos)
    return std::unexpected(TalvoAIClientError::invalidBaseURL());
  path += "/models/" + foundation::percentEncode(model, foundation::URLCharacterSet::path) + ":generateContent";
  components->percentEncodedPath = path;
  auto text = components->string();
  if (!text) return std::unexpected(TalvoAIClientError::invalidBaseURL());
  return *text;
}

std::expected<TalvoAIHTTPRequest, TalvoAIClientError>
TalvoAIAgentClient::makeURLRequest(const TalvoAIProvider& provider, const std::string& credential,
                                   const std::vector<TalvoAIAgentMessage>& conversation) {
  auto url = endpointURL(provider);
  if (!url) return std::unexpected(url.error());
  TalvoAIHTTPRequest out;
  out.url = std::move(*url);
  out.contentType = "application/json";
  const auto dialect = TalvoAIProviderTypes::dialect(provider.type);
  out.headers = TalvoAIClient::keyHeaders(dialect, credential);
  OrderedJson body;
  switch (dialect) {
  case TalvoAIWireDialect::chatCompletions: body = openAIBody(provider.selectedModel, conversation); break;
  case TalvoAIWireDialect::messages: body = anthropicBody(provider.selectedModel, conversation); break;
  case TalvoAIWireDialect::generateContent: body = geminiBody(conversation); break;
  }
  // Page text may hold bytes that are not UTF-8: they go out as U+FFFD.
  out.body = body.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
  return out;
}

// ---- the reply ---------------------------------------------------------------

std::expected<TalvoAIAgentReply, TalvoAIClientError>
TalvoAIAgentClient::validatedReply(std::string content, std::vector<TalvoAIAgentToolCall> toolCalls) {
  if (content.empty() && toolCalls.empty()) return std::unexpected(TalvoAIClientError::emptyResponse());
  if (talvoagent::exceedsCharacters(content, maximumContentCharacters))
    return std::unexpected(TalvoAIClientError::answerTooLong());
  if (toolCalls.size() > maximumToolCalls) return std::unexpected(TalvoAIClientError::invalidResponse());
  for (const auto& call : toolCalls) {
    if (talvoagent::exceedsCharacters(call.id, maximumCallIDCharacters) ||
        talvoagent::exceedsCharacters(call.name, maximumToolNameCharacters))
      return std::unexpected(TalvoAIClientError::invalidResponse());
    if (talvoagent::exceedsCharacters(call.arguments, maximumArgumentCharacters))
      return std::unexpected(TalvoAIClientError::answerTooLong());
  }
  return TalvoAIAgentReply{std::move(content), std::move(toolCalls)};
}

std::expected<TalvoAIAgentReply, TalvoAIClientError> TalvoAIAgentClient::parseReply(const Json& answer,
                                                                                    TalvoAIWireDialect dialect) {
  if (!answer.is_object()) return std::unexpected(TalvoAIClientError::invalidResponse());
  switch (dialect) {
  case TalvoAIWireDialect::chatCompletions: return parseChatCompletions(answer);
  case TalvoAIWireDialect::messages: return parseMessages(answer);
  case TalvoAIWireDialect::generateContent: return parseGenerateContent(answer);
  }
  return std::unexpected(TalvoAIClientError::invalidResponse());
}

std::expected<TalvoAIAgentReply, TalvoAIClientError>
TalvoAIAgentClient::readReply(unsigned status, std::string_view body, TalvoAIWireDialect dialect) {
  // The size comes first, whatever the status.
  if (body.size() > maximumBodyBytes) return std::unexpected(TalvoAIClientError::answerTooLong());
  if (status < 200 || status > 299)
    return std::unexpected(TalvoAIClientError::httpStatus(static_cast<int>(status), talvoai::serverMessage(body)));
  // A body that is not JSON is no usable answer.
  const auto answer = Json::parse(body, nullptr, false);
  if (answer.is_discarded()) return std::unexpected(TalvoAIClientError::invalidResponse());
  return parseReply(answer, dialect);
}

// ---- sending -----------------------------------------------------------------

struct TalvoAIAgentTransfer::Impl {
  TalvoAIProvider provider;
  std::string credential;
  std::vector<TalvoAIAgentMessage> conversation;
  TalvoAIAgentClient::Completion completion;
  TalvoAIAgentClient::TextHandler onText;
  TalvoAIClientOptions options;
  std::unique_ptr<runtime::HttpClient> http;
  runtime::SourceHandle starter;
  TalvoAIWireDialect dialect = TalvoAIWireDialect::chatCompletions;
  unsigned status = 0;
  // A refusal's first bytes, for the service's own message.
  std::string errorBody;
  // The dialects that answer in one piece.
  std::string body;
  // Every byte of the answer's body so far, kept or not.
  std::size_t received = 0;
  bool tooLong = false;
  TalvoAIAgentStreamReader stream;
  // However steadily an answer comes, it ends by then.
  runtime::SourceHandle deadline;
  runtime::LifetimeToken lifetime;

  bool refused() const { return status != 0 && (status < 200 || status > 299); }

  void start() {
    if (credential.empty() && !TalvoAIClient::isLocalService(provider.baseURL))
      return finish(std::unexpected(TalvoAIClientError::missingCredential()));
    auto wire = TalvoAIAgentClient::makeURLRequest(provider, credential, conversation);
    if (!wire) return finish(std::unexpected(wire.error()));
    dialect = TalvoAIProviderTypes::dialect(provider.type);
    http = TalvoAIClient::httpClient(options);
    // What is kept is bounded below, piece by piece.
    auto send = std::move(*wire).post(
        std::min<std::chrono::milliseconds>(TalvoAIAgentClient::requestTimeout, options.idleTimeout));
    send.onHead = [this](const runtime::HttpResponse& head) { status = head.status; };
    send.onChunk = [this](std::string_view chunk) { return read(chunk); };
    http->send(std::move(send), lifetime.guard([this](runtime::HttpResult result) { ended(std::move(result)); }));
    deadline = runtime::runAfter(options.answerTimeLimit, lifetime.guard([this] { stop(); }));
  }

  // Out of time: the transfer goes, and what came stays with the receiver.
  void stop() {
    http.reset();
    finish(std::unexpected(TalvoAIClientError::answerTooSlow()));
  }

  // False ends the transfer.
  bool read(std::string_view chunk) {
    if (refused()) {
      errorBody.append(chunk.substr(0, talvoai::serverMessageReadBytes - errorBody.size()));
      return errorBody.size() < talvoai::serverMessageReadBytes;
    }
    // One byte over a cap is enough to refuse the answer.
    received += chunk.size();
    if (received > TalvoAIAgentClient::maximumStreamedBytes) {
      tooLong = true;
      return false;
    }
    if (dialect != TalvoAIWireDialect::chatCompletions) {
      if (body.size() + chunk.size() > TalvoAIAgentClient::maximumBodyBytes) {
        tooLong = true;
        return false;
      }
      body.append(chunk);
      return true;
    }
    std::vector<std::string> pieces;
    const bool more = stream.feed(chunk, pieces);
    const auto alive = lifetime.weak();
    for (const auto& piece : pieces) {
      if (onText) onText(piece);
      // The receiver may have dropped the transfer.
      if (!alive.isAlive()) return false;
    }
    return more;
  }

  void ended(runtime::HttpResult result) {
    if (refused()) {
      return finish(
          std::unexpected(TalvoAIClientError::httpStatus(static_cast<int>(status), talvoai::serverMessage(errorBody))));
    }
    if (tooLong) return finish(std::unexpected(TalvoAIClientError::answerTooLong()));
    if (!result) {
      // What came stays with the receiver; the rest never will.
      if (dialect == TalvoAIWireDialect::chatCompletions && stream.hasStarted())
        return finish(std::unexpected(TalvoAIClientError::interrupted()));
      return finish(std::unexpected(result.error()));
    }
    if (dialect == TalvoAIWireDialect::chatCompletions) {
      auto reply = stream.finish();
      if (!reply) return finish(std::unexpected(reply.error()));
      return finish(std::move(*reply));
    }
    auto reply = TalvoAIAgentClient::readReply(result->status, body, dialect);
    if (!reply) return finish(std::unexpected(reply.error()));
    finish(std::move(*reply));
  }

  // Delivered from the main loop, outside the HTTP client's own callback, so
  // the receiver may drop the transfer (and its client) right away.
  void finish(TalvoAIAgentResult result) {
    deadline.cancel();
    auto done = std::exchange(completion, nullptr);
    if (!done) return;
    runtime::postToMainLoop(
        lifetime.guard([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); }));
  }

  ~Impl() { lifetime.end(); }
};

TalvoAIAgentTransfer::TalvoAIAgentTransfer(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
TalvoAIAgentTransfer::~TalvoAIAgentTransfer() = default;

std::unique_ptr<TalvoAIAgentTransfer> TalvoAIAgentClient::send(const TalvoAIProvider& provider, std::string credential,
                                                               std::vector<TalvoAIAgentMessage> conversation,
                                                               Completion completion, TalvoAIClientOptions options,
                                                               TextHandler onText) {
  auto impl = std::make_unique<TalvoAIAgentTransfer::Impl>();
  impl->provider = provider;
  impl->credential = std::move(credential);
  impl->conversation = std::move(conversation);
  impl->completion = std::move(completion);
  impl->onText = std::move(onText);
  impl->options = options;
  auto* raw = impl.get();
  raw->starter = runtime::runWhenIdle([raw] { raw->start(); });
  return std::unique_ptr<TalvoAIAgentTransfer>(new TalvoAIAgentTransfer(std::move(impl)));
}
