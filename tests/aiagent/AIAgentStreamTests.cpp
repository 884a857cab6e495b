// The agent's streamed answers: the event reader (pieces cut anywhere, tool
// calls put together, how an answer ends), the service's own message on a
// refusal, and real transfers from a loopback service that streams slowly,
// refuses, or hangs up part way.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <thread>

#include "ai/TalvoAIServerMessage.h"
#include "ai/agent/TalvoAIAgentClient.h"
#include "ai/agent/TalvoAIAgentStreamReader.h"
#include "ai/agent/TalvoBrowserAgentSession.h"
#include "language/AppLanguage.h"
#include "support/BlockingSocketServer.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

namespace {

using Json = nlohmann::json;

// One server-sent event: a data line and the blank line that closes it. `finish` is null by
// default, which marks an answer that goes on; only the last event of an answer names a reason.
std::string event(const Json& delta, const Json& finish = nullptr) {
  return "data: " + Json{{"choices", {{{"index", 0}, {"delta", delta}, {"finish_reason", finish}}}}}.dump() + "\n\n";
}

// A reply with text and two tool calls whose pieces arrive one by one.
std::string toolStream() {
  // The second call starts before the arguments of the first are complete, so pieces have to be
  // joined by their index and not by the order they come in. The later piece of call 0 repeats
  // neither id nor name, and call 1 has no arguments at all.
  return event({{"role", "assistant"}, {"content", "Look"}}) + event({{"content", "ing."}}) +
         event({{"tool_calls",
                 {{{"index", 0},
                   {"id", "call-1"},
                   {"type", "function"},
                   {"function", {{"name", "open_url"}, {"arguments", "{\"url\":"}}}}}}}) +
         event({{"tool_calls", {{{"index", 1}, {"id", "call-2"}, {"function", {{"name", "finish"}}}}}}}) +
         event({{"tool_calls", {{{"index", 0}, {"function", {{"arguments", "\"https://a.test/\"}"}}}}}}}) +
         event(Json::object(), "tool_calls") + "data: [DONE]\n\n";
}

// The reply starts as an error, so a Read that was never filled in cannot pass for a good answer.
struct Read {
  std::vector<std::string> pieces;
  std::expected<TalvoAIAgentReply, TalvoAIClientError> reply = std::unexpected(TalvoAIClientError::invalidResponse());
};

// Stops feeding once the reader refuses more, but still calls finish(), which is where the reason
// for the refusal comes out. The last piece may be shorter, as substr stops at the end of the
// body.
Read readInPiecesOf(const std::string& body, std::size_t size) {
  TalvoAIAgentStreamReader reader;
  Read read;
  for (std::size_t at = 0; at < body.size(); at += size)
    if (!reader.feed(std::string_view(body).substr(at, size), read.pieces)) break;
  read.reply = reader.finish();
  return read;
}

TEST(AIAgentStreamReader, PiecesCutAnywhereGiveTheSameReply) {
  const auto body = toolStream();
  // Size 1 cuts inside every word, escape and line end; the full size gives all events in a single
  // feed. The sizes between them end at changing places within the lines.
  for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{64}, body.size()}) {
    SCOPED_TRACE(size);
    const auto read = readInPiecesOf(body, size);
    // The pieces follow the deltas of the service, not the cuts of the transport: even byte by
    // byte there are two of them.
    EXPECT_EQ(read.pieces, (std::vector<std::string>{"Look", "ing."}));
    ASSERT_TRUE(read.reply.has_value());
    EXPECT_EQ(read.reply->content, "Looking.");
    ASSERT_EQ(read.reply->toolCalls.size(), 2u);
    EXPECT_EQ(read.reply->toolCalls[0].id, "call-1");
    EXPECT_EQ(read.reply->toolCalls[0].arguments, R"({"url":"https://a.test/"})");
    EXPECT_EQ(read.reply->toolCalls[1].name, "finish");
    // A call that never received arguments gets an empty object, so that whoever parses them finds
    // valid JSON.
    EXPECT_EQ(read.reply->toolCalls[1].arguments, "{}");
  }
}

TEST(AIAgentStreamReader, HowAnAnswerEnds) {
  struct Case {
    const char* what;
    std::string body;
    std::optional<std::string> content; // none: the error below
    // Read only when `content` is empty; the rows that expect text leave it at its default.
    TalvoAIClientError error = TalvoAIClientError::invalidResponse();
  };
  // Either a finish reason or [DONE] is enough to end an answer, but text with neither was
  // interrupted. An error event wins over text that came before it. An end without any content is
  // an empty response, and so is a stream of nothing but comment lines.
  const Case cases[] = {
      {"a finish reason without [DONE]", event({{"content", "Hi"}}) + event(Json::object(), "stop"), "Hi"},
      {"[DONE] without a finish reason", event({{"content", "Hi"}}) + "data: [DONE]\n\n", "Hi"},
      {"a stream that stops part way", event({{"content", "Hi"}}) + event({{"content", " th"}}), std::nullopt,
       TalvoAIClientError::interrupted()},
      {"a service that does not stream", R"({"choices":[{"message":{"content":"Whole"}}]})", "Whole"},
      {"an error event", event({{"content", "Hi"}}) + "data: {\"error\":{\"message\":\"Out of memory\"}}\n\n",
       std::nullopt, TalvoAIClientError::serviceError("Out of memory")},
      {"nothing at all", ": keep-alive\n\n", std::nullopt, TalvoAIClientError::emptyResponse()},
      {"only [DONE]", "data: [DONE]\n\n", std::nullopt, TalvoAIClientError::emptyResponse()},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    // Five bytes are fewer than the six of "data: ", so even the field name arrives in two pieces.
    const auto read = readInPiecesOf(each.body, 5);
    if (each.content) {
      ASSERT_TRUE(read.reply.has_value());
      EXPECT_EQ(read.reply->content, *each.content);
    } else {
      ASSERT_FALSE(read.reply.has_value());
      EXPECT_EQ(read.reply.error(), each.error);
    }
  }
}

TEST(AIAgentStreamReader, LimitsHoldWhileReading) {
  // More calls than a reply may hold.
  std::string calls;
  // The comparison includes the maximum, so there is one call more than allowed. The stream also
  // has no end marker: without the cap the error would be a different one, as for a stream that
  // stops part way.
  for (int index = 0; index <= static_cast<int>(TalvoAIAgentClient::maximumToolCalls); ++index)
    calls += event({{"tool_calls", {{{"index", index}, {"id", "c"}, {"function", {{"name", "note"}}}}}}});
  EXPECT_EQ(readInPiecesOf(calls, 100).reply.error(), TalvoAIClientError::invalidResponse());
  // A line without an end is cut off at its cap, not kept in memory.
  TalvoAIAgentStreamReader reader;
  std::vector<std::string> pieces;
  const std::string block(64 * 1024, 'x');
  bool reading = true;
  // `sent` is what went in before the current block, so the last block takes the total past the
  // cap. A reader that accepted everything would leave the loop with `reading` still true and fail
  // below.
  for (std::size_t sent = 0; reading && sent <= TalvoAIAgentStreamReader::maxLineBytes; sent += block.size())
    reading = reader.feed(block, pieces);
  EXPECT_FALSE(reading);
  // After the refusal finish() has to report the bad answer and not merely an interrupted one.
  EXPECT_EQ(reader.finish().error(), TalvoAIClientError::invalidResponse());
}

TEST(AIServerMessage, TheServiceOwnWordsShortAndPlain) {
  // `message` is the exact text expected; an empty one means that nothing fit to show was found in
  // the body.
  struct Case {
    std::string body;
    std::string message;
  };
  // JSON is searched for its known fields and gives nothing when they are absent, instead of
  // showing raw JSON. From HTML the tags and the script's content go, and entities are decoded
  // only after that, so &lt;b&gt; survives as <b>. Runs of spaces, line ends and control
  // characters shrink to one space, and each invalid byte becomes U+FFFD.
  const Case cases[] = {
      {R"({"error":{"message":"Rate limit reached","code":429}})", "Rate limit reached"},
      {R"({"error":"model not found"})", "model not found"},
      {R"({"detail":"Not authenticated"})", "Not authenticated"},
      {R"({"status":"bad"})", ""},
      {"<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad "
       "Gateway</h1></center><hr><center>nginx</center></body></html>",
       "502 Bad Gateway 502 Bad Gateway nginx"},
      {"<p>a &lt;b&gt; &amp; c</p><script>var secret = 1;</script>", "a <b> & c"},
      {"  Upstream\r\n\ttimed out \x01 ", "Upstream timed out"},
      {"\xff\xfe bytes", "\xEF\xBF\xBD\xEF\xBF\xBD bytes"},
  };
  for (const auto& each : cases) EXPECT_EQ(talvoai::serverMessage(each.body), each.message) << each.body;
  const auto long_ = talvoai::serverMessage(std::string(10 * 1024 * 1024, 'y'));
  // The limit counts bytes, and the ellipsis, itself three bytes in UTF-8, comes on top of it.
  EXPECT_LE(long_.size(), talvoai::serverMessageShownBytes + std::string("…").size());
  EXPECT_TRUE(long_.ends_with("…"));
}

TalvoAIProvider localProvider(std::string baseURL) {
  return {foundation::UUID::random(), TalvoAIProviderType::compatible, "Local", std::move(baseURL), {"m"}, "m"};
}

// The callbacks hold `this`, so the object must not be moved or copied away during a transfer.
// `transfer` is declared last and so destroyed first, before the text and the result that its
// callbacks write to.
struct Transfer {
  std::string text;
  std::optional<TalvoAIAgentResult> result;
  std::unique_ptr<TalvoAIAgentTransfer> transfer;
  // The key is empty, as for a service that needs none. The time limit defaults to the client's
  // own, so only the test of endless answers shortens it.
  void send(const TalvoAIProvider& provider,
            std::chrono::milliseconds answerTimeLimit = TalvoAIClientOptions{}.answerTimeLimit) {
    transfer = TalvoAIAgentClient::send(
        provider, "", {{TalvoAIAgentMessage::Role::user, "Hi", std::nullopt, std::nullopt, {}}},
        [this](TalvoAIAgentResult answer) { result = std::move(answer); },
        {.tlsDatabase = testsupport::LoopbackServer::tlsDatabase(), .answerTimeLimit = answerTimeLimit},
        [this](const std::string& piece) { text += piece; });
  }
  // Empty in three cases: the transfer is still running, it ended well, or it failed with an error
  // of another kind. A test that needs to know the transfer has ended checks `result` first.
  std::optional<TalvoAIClientError> error() const {
    if (!result || result->has_value()) return std::nullopt;
    const auto* client = std::get_if<TalvoAIClientError>(&result->error());
    return client ? std::optional(*client) : std::nullopt;
  }
};

TEST(AIAgentStreamOverHTTP, TextShowsWhileTheAnswerIsStillComing) {
  testsupport::LoopbackServer server;
  testsupport::LoopbackResponse slow;
  slow.contentType = "text/event-stream";
  slow.chunks = {event({{"content", "First"}}), event({{"content", " words"}})};
  slow.neverFinish = true; // the rest never comes while the test looks
  server.handle("/v1/chat/completions", slow);
  Transfer transfer;
  // A service on this computer: no key, and none is sent.
  transfer.send(localProvider(server.url("/")));
  // Waits for the text and not for the result, which would never come here.
  ASSERT_TRUE(testsupport::spinUntil([&] { return transfer.text == "First words"; }));
  // The text is there and the answer is still open, so the pieces were handed on as they arrived
  // and not saved up for the end.
  EXPECT_FALSE(transfer.result.has_value());
  const auto body = Json::parse(server.requests().front().body);
  EXPECT_EQ(body["stream"], true);
  EXPECT_FALSE(server.requests().front().header("Authorization").has_value());
}

TEST(AIAgentStreamOverHTTP, ARefusalCarriesTheServiceMessageHoweverLarge) {
  testsupport::LoopbackServer server;
  // An empty message means that the exact words are not compared: for the 10 MiB body only the cap
  // on the length is checked.
  const std::pair<std::string, std::string> refusals[] = {
      {"<html><head><title>Server Error</title></head><body><h1>Model crashed</h1></body></html>",
       "Server Error Model crashed"},
      {std::string(10 * 1024 * 1024, 'z'), ""},
  };
  for (const auto& [body, message] : refusals) {
    server.handle("/v1/chat/completions", testsupport::LoopbackResponse::withStatus(500, body));
    Transfer transfer;
    transfer.send(localProvider(server.url("/")));
    ASSERT_TRUE(testsupport::spinUntil([&] { return transfer.result.has_value(); }));
    const auto error = transfer.error();
    ASSERT_TRUE(error);
    // The status has to survive whatever the body is like, since it is the part of a refusal that
    // does not depend on reading the body.
    EXPECT_EQ(error->statusCode, 500);
    if (!message.empty()) {
      EXPECT_EQ(error->serverMessage, message);
    }
    EXPECT_LE(error->serverMessage.size(), talvoai::serverMessageShownBytes + std::string("…").size());
    // The body of a refusal must not reach the text callback, where it would look like the model's
    // answer.
    EXPECT_TRUE(transfer.text.empty());
  }
}

TEST(AIAgentStreamOverHTTP, AServiceThatHangsUpPartWayKeepsWhatCame) {
  // Chunked events, then the connection closes without the end of the body.
  testsupport::BlockingSocketServer server([](GSocketConnection* connection) {
    auto* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    char buffer[4096];
    std::string request;
    // The headers can arrive in several reads, so it goes on until the blank line that ends them.
    // The answer does not depend on the request's body, so that is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const auto got = g_input_stream_read(input, buffer, sizeof buffer, nullptr, nullptr);
      if (got <= 0) return;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string events = event({{"content", "Half an"}}) + event({{"content", " answer"}});
    char size[32];
    // Chunked coding puts the length of each chunk before it in hexadecimal: 200 bytes would be
    // announced as c8.
    std::snprintf(size, sizeof size, "%zx\r\n", events.size());
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) +
        events + "\r\n";
    auto* output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(output, answer.data(), answer.size(), nullptr, nullptr, nullptr);
    // A complete body would end with a chunk of length zero. Closing without one is what lets the
    // client tell a broken answer from a finished one.
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  });
  Transfer transfer;
  transfer.send(localProvider(server.url("/")));
  ASSERT_TRUE(testsupport::spinUntil([&] { return transfer.result.has_value(); }));
  // The pieces already handed on stay, while the result itself is an error: the receiver gets
  // both.
  EXPECT_EQ(transfer.text, "Half an answer");
  EXPECT_EQ(transfer.error(), TalvoAIClientError::interrupted());
  EXPECT_NE(TalvoAIClientError::interrupted().localizedDescription(), "");
}

// A service that never ends its answer, a delta every 50 ms: the answer is
// stopped at its time limit, or at its length limit when the deltas are long,
// and says which; what came stays with the receiver.
TEST(AIAgentStreamOverHTTP, AnAnswerThatNeverEndsIsStoppedAndSaysWhy) {
  struct Case {
    const char* what;
    std::string delta;
    std::chrono::milliseconds timeLimit;
    TalvoAIClientError error;
    const char* message;
  };
  // Each row can reach only one limit in practice. In one second about twenty short deltas arrive,
  // some hundred bytes; the long ones bring 64 KiB every 50 ms and keep the normal time limit, so
  // the length runs out first.
  const Case cases[] = {
      {"short deltas", "word ", std::chrono::seconds(1), TalvoAIClientError::answerTooSlow(), "ai.error.answerTooSlow"},
      {"long deltas", std::string(64 * 1024, 'w'), TalvoAIClientOptions{}.answerTimeLimit,
       TalvoAIClientError::answerTooLong(), "ai.error.answerTooLong"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    testsupport::LoopbackServer server;
    testsupport::LoopbackResponse endless;
    endless.contentType = "text/event-stream";
    // At 50 ms each, 4000 chunks last 200 seconds, and the long ones add up to 250 MiB, so the
    // supply does not run dry before a limit is reached.
    endless.chunks.assign(4000, event({{"content", each.delta}}));
    endless.chunkInterval = std::chrono::milliseconds(50);
    endless.neverFinish = true;
    server.handle("/v1/chat/completions", endless);
    Transfer transfer;
    transfer.send(localProvider(server.url("/")), each.timeLimit);
    ASSERT_TRUE(testsupport::spinUntil([&] { return transfer.result.has_value(); }));
    EXPECT_EQ(transfer.error(), each.error);
    EXPECT_EQ(each.error.localizedDescription(), AppLanguage::localized(each.message));
    // Whole deltas, as they came.
    EXPECT_EQ(transfer.text.size() % each.delta.size(), 0u);
    // An empty text would also pass the remainder check above, as 0 divides evenly. For the long
    // deltas this makes sure that something was kept.
    if (each.error == TalvoAIClientError::answerTooLong()) {
      EXPECT_FALSE(transfer.text.empty());
    }
  }
}

TEST(AIAgentStreamOverHTTP, AFailedFirstStepLeavesTheQuestionOutOfTheHistory) {
  testsupport::LoopbackServer server;
  server.handle("/v1/chat/completions",
                testsupport::LoopbackResponse::withStatus(503, R"({"error":{"message":"busy"}})"));
  struct NoTools : TalvoAIAgentToolExecuting {
    // The first model call already fails, so no tool is asked for; the class is here only because
    // the session needs an executor.
    void execute(const TalvoAIAgentToolCall&, bool, Completion completion) override { completion({"ok", {}, {}}); }
    void cancelRunning() override {}
  };
  TalvoAIPageContext context("Page", *foundation::URL::parse("https://a.test/"));
  TalvoBrowserAgentSession session(
      std::make_unique<NoTools>(),
      TalvoBrowserAgentSession::clientModelCall({.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()}), context);
  // Measured before the run because a session may hold messages, such as the one about the page,
  // before anything is asked.
  const auto before = session.history().size();
  std::optional<std::optional<TalvoAIStreamError>> finished;
  ASSERT_TRUE(session.run("hi", localProvider(server.url("/")), "", std::nullopt, {},
                          [&](std::optional<TalvoAIStreamError> error) { finished = error; }));
  ASSERT_TRUE(testsupport::spinUntil([&] { return finished.has_value(); }));
  ASSERT_TRUE(finished->has_value());
  // The error holds both the status and the service's own word, taken from the JSON body.
  EXPECT_EQ(std::get<TalvoAIClientError>(**finished), TalvoAIClientError::httpStatus(503, "busy"));
  EXPECT_EQ(session.history().size(), before) << "asking again does not ask twice";
}

} // namespace
