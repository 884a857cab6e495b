// The agent's model client: its tools and instructions, the conversation in
// each dialect, reading replies within their limits, and real requests to a
// loopback HTTPS provider.
#include <gtest/gtest.h>

#include "ai/agent/TalvoAIAgentClient.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

namespace {

using Json = nlohmann::json;
using Role = TalvoAIAgentMessage::Role;

// Builds a provider under a fresh random id whose single model is both its whole model list and
// its chosen model. The base URL goes in untouched, so each case settles the scheme and the
// trailing slash itself.
TalvoAIProvider providerOf(TalvoAIProviderType type, std::string baseURL, std::string model = "model-x") {
  return {foundation::UUID::random(), type, "Fake", std::move(baseURL), {model}, model};
}

// The three body tests count and index these six messages, so a change here moves their numbers.
// They hold the awkward shapes: an assistant turn with calls but no text, a call whose arguments
// are not JSON, a tool result without a name, and one without content.
std::vector<TalvoAIAgentMessage> conversation() {
  return {
      {Role::user, "Darken the page", std::nullopt, std::nullopt, {}},
      {Role::assistant,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {{"call-1", "inspect_page", "{}"}, {"call-2", "inject_css", "not json"}}},
      {Role::tool, "result one", "call-1", "inspect_page", {}},
      {Role::tool, "result two", "call-2", std::nullopt, {}},
      {Role::tool, std::nullopt, "call-3", "note", {}},
      {Role::user, "Thanks", std::nullopt, std::nullopt, {}},
  };
}

TEST(AIAgentClientTools, SeventeenToolsInTheirOrderAndTheFixedInstructions) {
  const auto& tools = TalvoAIAgentClient::toolDefinitions();
  // The order counts: the loop compares by index, and the checks after it pick tools by position,
  // where 6 is speak, 9 inject_css and 10 remove_patch. A tool put in the middle shifts them.
  const std::vector<std::string> names = {"get_initial_page_links",
                                          "read_initial_page",
                                          "open_url",
                                          "read_current_page",
                                          "get_page_links",
                                          "note",
                                          "speak",
                                          "read_initial_html",
                                          "inspect_page",
                                          "inject_css",
                                          "remove_patch",
                                          "clear_all_patches",
                                          "get_domain_javascript",
                                          "get_domain_css",
                                          "set_domain_javascript",
                                          "set_domain_css",
                                          "finish"};
  // Stops the test on a wrong count, since the loop would index past the end of a shorter list.
  ASSERT_EQ(tools.size(), names.size());
  for (std::size_t index = 0; index < names.size(); ++index) {
    const auto& function = tools[index]["function"];
    EXPECT_EQ(tools[index]["type"], "function");
    EXPECT_EQ(function["name"], names[index]);
    EXPECT_EQ(function["parameters"]["additionalProperties"], false);
    EXPECT_TRUE(function["parameters"]["required"].is_array());
  }
  // A patch id given to inject_css has 1 to 64 characters and starts with a letter or digit, so
  // "a.b" fits and ".a" does not. remove_patch, checked next, declares no pattern.
  EXPECT_EQ(tools[9]["function"]["parameters"]["properties"]["patch_id"]["pattern"],
            "^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$");
  EXPECT_FALSE(tools[10]["function"]["parameters"]["properties"]["patch_id"].contains("pattern"));
  EXPECT_EQ(tools[6]["function"]["parameters"]["required"], Json::array({"text"}));
  // The agent is told where it runs: this desktop browser, not a phone's.
  EXPECT_TRUE(TalvoAIAgentClient::agentInstructions().starts_with(
      "You are Talvo Browser, an automation agent running inside a desktop web browser on Linux, used with a "
      "keyboard and mouse."));
  EXPECT_EQ(TalvoAIAgentClient::agentInstructions().find("iOS"), std::string_view::npos);
  EXPECT_TRUE(TalvoAIAgentClient::systemPrompt().ends_with(TalvoAIAgentClient::agentInstructions()));
}

TEST(AIAgentClientBodies, ChatCompletionsKeepsEveryMessageAndArgumentsAsText) {
  const auto body = TalvoAIAgentClient::openAIBody("m", conversation());
  const auto& messages = body["messages"];
  // A system message is put in front of the six, so each index is one higher than in
  // conversation(): 2 is the assistant turn and 5 the last tool result.
  ASSERT_EQ(messages.size(), 7u);
  EXPECT_EQ(messages[0]["role"], "system");
  EXPECT_TRUE(messages[2]["content"].is_null());
  ASSERT_EQ(messages[2]["tool_calls"].size(), 2u);
  // This dialect carries arguments as a string, so text that does not parse can go back word for
  // word.
  EXPECT_EQ(messages[2]["tool_calls"][1]["function"]["arguments"], "not json");
  EXPECT_EQ(messages[5]["role"], "tool");
  EXPECT_EQ(messages[5]["content"], "");
  EXPECT_EQ(body["tool_choice"], "auto");
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["tools"].size(), 17u);
}

TEST(AIAgentClientBodies, MessagesMergesToolResultsAndDropsUnreadableArguments) {
  const auto body = TalvoAIAgentClient::anthropicBody("m", conversation());
  const auto& messages = body["messages"];
  // The six become four: the request, the assistant turn, one user turn for the three tool
  // results, and the thanks. The system prompt takes no place among them.
  ASSERT_EQ(messages.size(), 4u);
  // The call whose arguments are no object is left out.
  ASSERT_EQ(messages[1]["content"].size(), 1u);
  EXPECT_EQ(messages[1]["content"][0]["type"], "tool_use");
  EXPECT_EQ(messages[1]["content"][0]["input"], Json::object());
  // Three tool messages in a row: one user turn.
  ASSERT_EQ(messages[2]["content"].size(), 3u);
  EXPECT_EQ(messages[2]["content"][2]["tool_use_id"], "call-3");
  EXPECT_EQ(messages[2]["content"][2]["content"], "");
  EXPECT_EQ(messages[3]["content"], "Thanks");
  EXPECT_EQ(body["max_tokens"], 4096);
  EXPECT_TRUE(body["tools"][0].contains("input_schema"));
}

TEST(AIAgentClientBodies, GenerateContentSendsEachToolResultAndNamesTheUnnamed) {
  const auto body = TalvoAIAgentClient::geminiBody(conversation());
  const auto& contents = body["contents"];
  // Nothing is merged and the system prompt stays out of contents, so the indices match
  // conversation(): 1 is the assistant turn, 2 to 4 are the tool results.
  ASSERT_EQ(contents.size(), 6u);
  EXPECT_EQ(contents[1]["role"], "model");
  ASSERT_EQ(contents[1]["parts"].size(), 2u); // no content: no text part
  // The unreadable arguments that make the Messages body drop call-2 become an empty object here,
  // and the call stays.
  EXPECT_EQ(contents[1]["parts"][1]["functionCall"]["args"], Json::object());
  EXPECT_EQ(contents[3]["parts"][0]["functionResponse"]["name"], "tool");
  EXPECT_EQ(contents[4]["parts"][0]["functionResponse"]["response"]["result"], "");
  EXPECT_EQ(body["tools"][0]["functionDeclarations"].size(), 17u);
}

TEST(AIAgentClientEndpoint, GenerateContentPathHasTheBareModelAndNoQuery) {
  // The model " models/gem-1 " is trimmed and loses its prefix before the path puts one in, which
  // avoids models/models/gem-1. The slash that ends the base URL is not doubled either.
  auto url = TalvoAIAgentClient::endpointURL(
      providerOf(TalvoAIProviderType::gemini, "https://api.example.test/", " models/gem-1 "));
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(*url, "https://api.example.test/v1beta/models/gem-1:generateContent");
  // A slash inside the model name would add a path segment, so such a model has no endpoint.
  EXPECT_FALSE(TalvoAIAgentClient::endpointURL(providerOf(TalvoAIProviderType::gemini, "https://a.test", "x/y")));
  EXPECT_FALSE(TalvoAIAgentClient::endpointURL(providerOf(TalvoAIProviderType::openAI, "http://a.test")));
}

TEST(AIAgentClientReplies, EachDialectYieldsTextAndCalls) {
  // Of the four calls only a and d come through: b has no arguments and c no function. An
  // incomplete call is left out without spoiling the reply, and null content reads as empty text.
  const auto chat = TalvoAIAgentClient::parseReply(Json::parse(R"({"choices":[{"message":{"content":null,"tool_calls":[
        {"id":"a","function":{"name":"note","arguments":"{\"text\":\"x\"}"}},
        {"id":"b","function":{"name":"finish"}},
        {"id":"c"},
        {"id":"d","function":{"name":"finish","arguments":"{}"}}]}}]})"),
                                                   TalvoAIWireDialect::chatCompletions);
  ASSERT_TRUE(chat.has_value());
  EXPECT_EQ(chat->content, "");
  ASSERT_EQ(chat->toolCalls.size(), 2u);
  EXPECT_EQ(chat->toolCalls[0].arguments, R"({"text":"x"})");
  EXPECT_EQ(chat->toolCalls[1].id, "d");

  // Here the input arrives as an object and is written back as compact JSON text, so callers get
  // arguments as a string, just as from the chat reply.
  const auto messages = TalvoAIAgentClient::parseReply(
      Json::parse(
          R"({"content":[{"type":"text","text":"Hi"},{"type":"tool_use","id":"t","name":"n","input":{"a":1}}]})"),
      TalvoAIWireDialect::messages);
  ASSERT_TRUE(messages.has_value());
  EXPECT_EQ(messages->content, "Hi");
  ASSERT_EQ(messages->toolCalls.size(), 1u);
  EXPECT_EQ(messages->toolCalls[0].arguments, R"({"a":1})");

  // These calls carry no id, so the parser makes one from the tool's name, a hyphen and a UUID in
  // capital hex digits. Empty args are accepted, while a call without args is left out.
  const auto gemini = TalvoAIAgentClient::parseReply(
      Json::parse(R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"note","args":{}}},
        {"functionCall":{"name":"note","args":{"text":"y"}}},{"functionCall":{"name":"skip"}}]}}]})"),
      TalvoAIWireDialect::generateContent);
  ASSERT_TRUE(gemini.has_value());
  ASSERT_EQ(gemini->toolCalls.size(), 2u);
  EXPECT_TRUE(gemini->toolCalls[0].id.starts_with("note-"));
  EXPECT_EQ(gemini->toolCalls[0].id.size(), std::string("note-").size() + 36);
  const auto uuid = gemini->toolCalls[0].id.substr(5);
  EXPECT_TRUE(foundation::UUID::parse(uuid).has_value()) << uuid;
  EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos) << uuid;
  // Two calls to the same tool need different ids, or their results could not be told apart.
  EXPECT_NE(gemini->toolCalls[0].id, gemini->toolCalls[1].id);
}

TEST(AIAgentClientReplies, MalformedShapesAndLimitsAreInvalid) {
  struct Case {
    const char* body;
    TalvoAIWireDialect dialect;
  };
  // Each body is valid JSON with the wrong shape for its dialect, so the parser has to check the
  // type of each level before it goes down into it.
  const Case malformed[] = {
      {R"({"choices":[]})", TalvoAIWireDialect::chatCompletions},
      {R"({"choices":[1]})", TalvoAIWireDialect::chatCompletions},
      {R"({"choices":[{"text":"x"}]})", TalvoAIWireDialect::chatCompletions},
      {R"({"content":"text"})", TalvoAIWireDialect::messages},
      {R"({"candidates":[{"content":{}}]})", TalvoAIWireDialect::generateContent},
      {R"([1,2])", TalvoAIWireDialect::chatCompletions},
  };
  for (const auto& each : malformed) {
    auto reply = TalvoAIAgentClient::parseReply(Json::parse(each.body), each.dialect);
    ASSERT_FALSE(reply.has_value()) << each.body;
    EXPECT_EQ(reply.error(), TalvoAIClientError::invalidResponse()) << each.body;
  }
  EXPECT_EQ(TalvoAIAgentClient::validatedReply("", {}).error(), TalvoAIClientError::emptyResponse());
  // The limit is 32 calls: 33 are refused, and the same list cut to 32 passes. Empty text is fine
  // as long as there are calls.
  std::vector<TalvoAIAgentToolCall> calls(33, {"id", "note", "{}"});
  EXPECT_FALSE(TalvoAIAgentClient::validatedReply("", calls).has_value());
  calls.resize(32);
  EXPECT_TRUE(TalvoAIAgentClient::validatedReply("", calls).has_value());
  EXPECT_FALSE(TalvoAIAgentClient::validatedReply("", {{"id", std::string(129, 'n'), "{}"}}).has_value());
  EXPECT_TRUE(TalvoAIAgentClient::validatedReply("", {{"id", std::string(128, 'n'), "{}"}}).has_value());
  // Counted in characters: 128,000 two-byte letters are within the limit.
  std::string wide;
  // This makes 256,000 bytes, which a limit counted in bytes would treat differently. The x added
  // below brings the text to 128,001 characters, one too many.
  for (int index = 0; index < 128000; ++index) wide += "\xC3\xA9";
  EXPECT_TRUE(TalvoAIAgentClient::validatedReply(wide, {}).has_value());
  EXPECT_FALSE(TalvoAIAgentClient::validatedReply(wide + "x", {}).has_value());
}

TEST(AIAgentClientReplies, SizeComesBeforeStatus) {
  // One byte past two million. The first two calls both have status 500, so the length alone makes
  // the first one answerTooLong.
  const std::string huge(2'000'001, ' ');
  EXPECT_EQ(TalvoAIAgentClient::readReply(500, huge, TalvoAIWireDialect::chatCompletions).error(),
            TalvoAIClientError::answerTooLong());
  EXPECT_EQ(TalvoAIAgentClient::readReply(500, "{}", TalvoAIWireDialect::chatCompletions).error(),
            TalvoAIClientError::httpStatus(500));
  EXPECT_EQ(TalvoAIAgentClient::readReply(200, "not json", TalvoAIWireDialect::messages).error(),
            TalvoAIClientError::invalidResponse());
}

// Holds one request and its answer. The callback writes through this, so a Sent must stay where it
// is while the transfer can still answer. Being declared first, result outlives transfer when both
// are destroyed.
struct Sent {
  std::optional<TalvoAIAgentResult> result;
  std::unique_ptr<TalvoAIAgentTransfer> transfer;
  void send(const TalvoAIProvider& provider, std::string key) {
    transfer = TalvoAIAgentClient::send(provider, std::move(key), conversation(),
                                        [this](TalvoAIAgentResult answer) { result = std::move(answer); },
                                        {.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()});
  }
};

TEST(AIAgentClientSend, EachDialectPostsToItsPathWithItsKeyHeaders) {
  testsupport::LoopbackServer server;
  struct Case {
    TalvoAIProviderType type;
    const char* path;
    const char* keyHeader;
    const char* keyValue;
    std::string answer;
  };
  // The key is sk throughout, but only the first service gets it behind the word Bearer. The last
  // path holds model-x, the default model of providerOf.
  const Case cases[] = {
      {TalvoAIProviderType::openAI, "/v1/chat/completions", "Authorization", "Bearer sk",
       R"({"choices":[{"message":{"content":"ok"}}]})"},
      {TalvoAIProviderType::claude, "/v1/messages", "x-api-key", "sk", R"({"content":[{"type":"text","text":"ok"}]})"},
      {TalvoAIProviderType::gemini, "/v1beta/models/model-x:generateContent", "x-goog-api-key", "sk",
       R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})"},
  };
  for (const auto& each : cases) {
    auto response = testsupport::LoopbackResponse::text(each.answer);
    response.contentType = "application/json";
    server.handle(each.path, response);
    // The cases share one server, so its log is emptied for the count of one and front() below to
    // mean this case's request.
    server.clearRequests();
    Sent sent;
    sent.send(providerOf(each.type, server.httpsURL("/")), "sk");
    // The answer comes through the main loop, which has to run until the callback has filled the
    // result.
    ASSERT_TRUE(testsupport::spinUntil([&] { return sent.result.has_value(); })) << each.path;
    ASSERT_TRUE(sent.result->has_value()) << each.path;
    EXPECT_EQ((*sent.result)->content, "ok");
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header(each.keyHeader), each.keyValue);
    EXPECT_FALSE(request.header("User-Agent").has_value());
    EXPECT_FALSE(request.header("Accept").has_value());
    // With exceptions turned off, a body that does not parse gives a discarded value, which is no
    // object, so the check fails instead of throwing.
    EXPECT_TRUE(Json::parse(request.body, nullptr, false).is_object());
  }
}

TEST(AIAgentClientSend, AKeyIsNeededExceptByAServiceOnThisComputer) {
  testsupport::LoopbackServer server;
  auto response = testsupport::LoopbackResponse::text(R"({"choices":[{"message":{"content":"ok"}}]})");
  response.contentType = "application/json";
  server.handle("/v1/chat/completions", response);
  Sent remote;
  // The host need not exist: the error is the missing key and not a failed connection, so the key
  // is checked first.
  remote.send(providerOf(TalvoAIProviderType::openAI, "https://ai.example.test/"), "");
  ASSERT_TRUE(testsupport::spinUntil([&] { return remote.result.has_value(); }));
  ASSERT_FALSE(remote.result->has_value());
  EXPECT_EQ(std::get<TalvoAIClientError>(remote.result->error()), TalvoAIClientError::missingCredential());

  Sent local;
  // The same provider type and empty key pass here because the host is the loopback. The
  // Authorization header is then left out altogether, not sent with an empty key.
  local.send(providerOf(TalvoAIProviderType::openAI, server.httpsURL("/")), "");
  ASSERT_TRUE(testsupport::spinUntil([&] { return local.result.has_value(); }));
  ASSERT_TRUE(local.result->has_value());
  EXPECT_EQ((*local.result)->content, "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(server.requests().front().header("Authorization").has_value());
}

} // namespace
