// The request each dialect sends and the text rules of its answers.
#include <string>

#include "ai/TalvoAIClient.h"
#include "browser-model/HostScope.h"
#include "browser-model/UnicodeText.h"
#include "foundation/PercentEncoding.h"
#include "language/AppLanguage.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

// Taken off a model name in endpointURL, which adds "/models/" itself; otherwise the path would
// hold it twice.
constexpr std::string_view modelsPrefix = "models/";

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The user's role is spelled the same in all dialects, so only the assistant's name is passed in:
// "assistant" or "model".
std::string_view wireRole(const TalvoAIMessage& message, std::string_view assistantRole) {
  return message.role == TalvoAIMessage::Role::assistant ? assistantRole : "user";
}

// Shared by the two dialects whose messages are role and content pairs. The system prompt is left
// out because each of them puts it in a different place.
OrderedJson roleMessages(const TalvoAIRequest& request) {
  OrderedJson list = OrderedJson::array();
  for (const auto& message : request.messages) {
    list.push_back(OrderedJson{{"role", wireRole(message, "assistant")}, {"content", message.content}});
  }
  return list;
}

// Returns a pointer into the caller's JSON, valid only while that value lives unchanged. Null for
// a non-object lets the readers below walk an unexpected event without exceptions.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const nlohmann::json* objectMember(const nlohmann::json& object, const char* key) {
  const auto* value = member(object, key);
  return value && value->is_object() ? value : nullptr;
}

// A value of another type counts as absent, so {"content": null} gives none instead of throwing.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The first element of a non-empty list of objects.
const nlohmann::json* firstObject(const nlohmann::json& object, const char* key) {
  const auto* list = member(object, key);
  if (!list || !list->is_array() || list->empty()) return nullptr;
  // One element that is not an object rejects the whole list, even when the first element is fine.
  for (const auto& element : *list) {
    if (!element.is_object()) return nullptr;
  }
  return &list->front();
}

// The first candidate's content parts, their texts joined.
std::optional<std::string> candidateText(const nlohmann::json& event) {
  const auto* candidate = firstObject(event, "candidates");
  const auto* content = candidate ? objectMember(*candidate, "content") : nullptr;
  const auto* parts = content ? member(*content, "parts") : nullptr;
  // None means there is no parts list at all; a list without any text gives an empty string
  // instead.
  if (!parts || !parts->is_array()) return std::nullopt;
  std::string text;
  for (const auto& part : *parts) {
    if (!part.is_object() || part.empty()) continue;
    if (auto piece = stringMember(part, "text")) text += *piece;
  }
  return text;
}

} // namespace

// The gate each request address passes before a URL is built from it. It needs a host and either
// https or http to a loopback host. A query is kept and a fragment dropped, since fragments are
// not sent to servers.
std::expected<foundation::URLComponents, TalvoAIClientError>
TalvoAIClient::validatedComponents(std::string_view baseURL) {
  auto components = foundation::URLComponents::parse(ostrel::text::trimmingWhiteSpace(baseURL));
  if (!components) return std::unexpected(TalvoAIClientError::invalidBaseURL());
  // The machine itself counts as secure transport, as secure contexts treat it (a local model server).
  const auto scheme = components->scheme.value_or("");
  const bool secure = scheme == "https" || (scheme == "http" && components->percentEncodedHost &&
                                            ostrel::isLoopbackHost(*components->percentEncodedHost));
  const bool hasHost = components->percentEncodedHost && !components->percentEncodedHost->empty();
  // Presence alone counts, so even an empty user name or password refuses the address; keys travel
  // in headers instead.
  const bool hasUserInfo = components->percentEncodedUser || components->percentEncodedPassword;
  if (!secure || !hasHost || hasUserInfo) return std::unexpected(TalvoAIClientError::invalidBaseURL());
  components->percentEncodedFragment.reset();
  return *components;
}

// True for http and https alike when the host is loopback; an address that validatedComponents
// refuses is not local.
bool TalvoAIClient::isLocalService(std::string_view baseURL) {
  const auto components = validatedComponents(baseURL);
  return components && components->percentEncodedHost && ostrel::isLoopbackHost(*components->percentEncodedHost);
}

// An empty credential adds no key header, so a server that needs no key gets none. The version
// header of the messages dialect does not depend on the key and goes out either way.
runtime::HttpHeaders TalvoAIClient::keyHeaders(TalvoAIWireDialect dialect, const std::string& credential) {
  runtime::HttpHeaders headers;
  switch (dialect) {
  case TalvoAIWireDialect::chatCompletions:
    if (!credential.empty()) headers.emplace_back("Authorization", "Bearer " + credential);
    break;
  case TalvoAIWireDialect::messages:
    if (!credential.empty()) headers.emplace_back("x-api-key", credential);
    headers.emplace_back("anthropic-version", std::string(anthropicVersion));
    break;
  case TalvoAIWireDialect::generateContent:
    if (!credential.empty()) headers.emplace_back("x-goog-api-key", credential);
    break;
  }
  return headers;
}

// Lets endpointURL append parts that start with a slash: "/v1//" becomes "/v1", and "/" becomes
// empty.
std::string TalvoAIClient::trimmingTrailingSlashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

// Accepts a bare host, a versioned base or a full endpoint, and adds just what is lacking. For
// chatCompletions an empty path and "/v1" both end as "/v1/chat/completions", and a path already
// ending in "/chat/completions" stays as it is.
std::expected<std::string, TalvoAIClientError> TalvoAIClient::endpointURL(const TalvoAIRequest& request) {
  auto components = validatedComponents(request.baseURL);
  if (!components) return std::unexpected(components.error());
  std::string path = trimmingTrailingSlashes(components->percentEncodedPath);
  switch (TalvoAIProviderTypes::dialect(request.providerType)) {
  case TalvoAIWireDialect::chatCompletions:
    if (!endsWith(path, "/chat/completions"))
      path += endsWith(path, "/v1") ? "/chat/completions" : "/v1/chat/completions";
    break;
  case TalvoAIWireDialect::messages:
    if (!endsWith(path, "/messages")) path += endsWith(path, "/v1") ? "/messages" : "/v1/messages";
    break;
  case TalvoAIWireDialect::generateContent: {
    if (!endsWith(path, "/v1beta")) path += "/v1beta";
    std::string_view model = ostrel::text::trimmingWhiteSpace(request.model);
    if (model.starts_with(modelsPrefix)) model.remove_prefix(modelsPrefix.size());
    // The model becomes a single path segment here, so an empty name or one with a slash is
    // refused, with the same error as a bad address. "models/abc" has lost its prefix by now and
    // gives "/v1beta/models/abc:streamGenerateContent".
    if (model.empty() || model.find('/') != std::string_view::npos) {
      return std::unexpected(TalvoAIClientError::invalidBaseURL());
    }
    path += "/models/" + foundation::percentEncode(model, foundation::URLCharacterSet::path) + ":streamGenerateContent";
    // Asks for server-sent events, to match the Accept header. This sets the whole query, whereas
    // the other dialects keep the one in the base address.
    components->setQueryItems(std::vector<foundation::URLQueryItem>{{"alt", "sse"}});
    break;
  }
  }
  // The path is already percent-encoded, so it goes into the encoded field; encoding it again
  // would turn each "%" into "%25".
  components->percentEncodedPath = path;
  auto text = components->string();
  if (!text) return std::unexpected(TalvoAIClientError::invalidBaseURL());
  return *text;
}

// Joins the parts in a fixed order, from the reply language to the user's own prompt. Title,
// address and page text are added even when empty, while links, HTML and the custom prompt bring
// their headings only when they have content.
std::string TalvoAIClient::systemPrompt(const TalvoAIRequest& request) {
  std::string prompt = AppLanguage::localized("ai.prompt.replyLanguage");
  prompt += "\n\n";
  prompt += systemPreamble;
  // Nothing is put between preamble and title, so systemPreamble has to end where a title can
  // follow.
  prompt += request.pageTitle;
  prompt += "\nURL: ";
  prompt += request.pageURL;
  prompt += "\n\nVisible webpage text:\n";
  prompt += request.pageText;
  if (!request.pageLinks.empty()) {
    prompt += "\n\nPage links:\n";
    for (std::size_t index = 0; index < request.pageLinks.size(); ++index) {
      if (index > 0) prompt += "\n";
      const auto& link = request.pageLinks[index];
      // Numbered from 1, one link a line: the first could read "1. Docs — /docs".
      prompt += std::to_string(index + 1) + ". " + link.text + " \u2014 " + link.href;
    }
  }
  if (!request.pageHTML.empty()) {
    prompt += "\n\nSanitized page HTML:\n";
    prompt += request.pageHTML;
  }
  if (request.customSystemPrompt) {
    const std::string_view custom = ostrel::text::trimmingWhiteSpace(*request.customSystemPrompt);
    if (!custom.empty()) {
      prompt += "\n\nUser-defined system prompt:\n";
      prompt += custom;
    }
  }
  return prompt;
}

// This dialect takes the system prompt as the first message of the list, ahead of the chat. The
// ordered JSON type keeps the fields in the order written.
OrderedJson TalvoAIClient::openAIBody(const TalvoAIRequest& request) {
  OrderedJson messages = OrderedJson::array();
  messages.push_back(OrderedJson{{"role", "system"}, {"content", systemPrompt(request)}});
  for (auto& message : roleMessages(request)) messages.push_back(std::move(message));
  return OrderedJson{{"model", request.model}, {"messages", std::move(messages)}, {"stream", true}};
}

// Here the system prompt is a field of its own, not a message, and the API requires max_tokens.
OrderedJson TalvoAIClient::anthropicBody(const TalvoAIRequest& request) {
  return OrderedJson{{"model", request.model},
                     {"system", systemPrompt(request)},
                     {"messages", roleMessages(request)},
                     {"max_tokens", anthropicMaxTokens},
                     {"stream", true}};
}

// Has no model or stream field, because endpointURL puts both the model and the streaming method
// into the path. The assistant's role is called "model" here.
OrderedJson TalvoAIClient::geminiBody(const TalvoAIRequest& request) {
  OrderedJson contents = OrderedJson::array();
  for (const auto& message : request.messages) {
    contents.push_back(OrderedJson{{"role", wireRole(message, "model")},
                                   {"parts", OrderedJson::array({OrderedJson{{"text", message.content}}})}});
  }
  return OrderedJson{
      {"systemInstruction", OrderedJson{{"parts", OrderedJson::array({OrderedJson{{"text", systemPrompt(request)}}})}}},
      {"contents", std::move(contents)}};
}

// The address is checked first, so a bad one returns before any body is built. Path, headers and
// body all follow the dialect of the provider type, which keeps the three in step.
std::expected<TalvoAIHTTPRequest, TalvoAIClientError> TalvoAIClient::makeURLRequest(const TalvoAIRequest& request) {
  auto url = endpointURL(request);
  if (!url) return std::unexpected(url.error());
  TalvoAIHTTPRequest out;
  out.url = std::move(*url);
  out.contentType = "application/json";
  out.headers.emplace_back("Accept", "text/event-stream");
  const auto dialect = TalvoAIProviderTypes::dialect(request.providerType);
  for (auto& header : keyHeaders(dialect, request.credential)) out.headers.push_back(std::move(header));
  OrderedJson body;
  switch (dialect) {
  case TalvoAIWireDialect::chatCompletions: body = openAIBody(request); break;
  case TalvoAIWireDialect::messages: body = anthropicBody(request); break;
  case TalvoAIWireDialect::generateContent: body = geminiBody(request); break;
  }
  // Page text may hold bytes that are not UTF-8: they go out as U+FFFD rather than failing the chat.
  out.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return out;
}

// Gives none for events without text, such as one that carries only a role or a finish reason.
std::optional<std::string> TalvoAIClient::openAIDelta(const nlohmann::json& event) {
  const auto* choice = firstObject(event, "choices");
  const auto* delta = choice ? objectMember(*choice, "delta") : nullptr;
  return delta ? stringMember(*delta, "content") : std::nullopt;
}

std::optional<std::string> TalvoAIClient::anthropicDelta(const nlohmann::json& event) {
  // An absent type also differs from the text, so it is skipped like events that only open or
  // close a message. The second type test drops deltas that are not text, such as tool input.
  if (stringMember(event, "type") != "content_block_delta") return std::nullopt;
  const auto* delta = objectMember(event, "delta");
  if (!delta || stringMember(*delta, "type") != "text_delta") return std::nullopt;
  return stringMember(*delta, "text");
}

// Streamed events have the same shape as a whole answer in this dialect, so fallbackText reads
// through the same helper.
std::optional<std::string> TalvoAIClient::geminiDelta(const nlohmann::json& event) { return candidateText(event); }

std::optional<std::string> TalvoAIClient::delta(const nlohmann::json& event, TalvoAIWireDialect dialect) {
  switch (dialect) {
  case TalvoAIWireDialect::chatCompletions: return openAIDelta(event);
  case TalvoAIWireDialect::messages: return anthropicDelta(event);
  case TalvoAIWireDialect::generateContent: return geminiDelta(event);
  }
  return std::nullopt;
}

// Reads an answer that came as one JSON document rather than as a stream. A body that is an event
// stream does not parse as JSON and gives none.
std::optional<std::string> TalvoAIClient::fallbackText(std::string_view body, TalvoAIWireDialect dialect) {
  const auto answer = nlohmann::json::parse(body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return std::nullopt;
  switch (dialect) {
  case TalvoAIWireDialect::chatCompletions: {
    const auto* list = member(answer, "choices");
    if (!list || !list->is_array() || list->empty()) return std::nullopt;
    // A whole answer holds its text under "message", where a streamed event has "delta". Unlike
    // firstObject, this looks at the first choice only and ignores the form of the others.
    const auto* message = objectMember(list->front(), "message");
    return message ? stringMember(*message, "content") : std::nullopt;
  }
  case TalvoAIWireDialect::messages: {
    const auto* content = member(answer, "content");
    if (!content || !content->is_array()) return std::nullopt;
    std::string text;
    for (const auto& element : *content) {
      // A block that is not an object voids the whole answer, while an object without text is
      // merely passed over. An empty list gives an empty string, not none.
      if (!element.is_object()) return std::nullopt;
      if (auto piece = stringMember(element, "text")) text += *piece;
    }
    return text;
  }
  case TalvoAIWireDialect::generateContent: return candidateText(answer);
  }
  return std::nullopt;
}
