/*
 * Runs the streaming AI client against an HTTP server on this machine and checks what reaches the
 * caller: the pieces, the final error or nothing at all. A test first tells the server how to
 * answer a path, then starts a StreamRun for a request and turns the main loop until the run
 * finishes or a count changes. The server remembers requests and aborted transfers, which shows
 * what was sent and whether a connection was really dropped. GoogleTest builds the fixture anew
 * for each test, so these counts begin at zero but add up within one test.
 */
#include <gtest/gtest.h>

#include "AIFakeProvider.h"
#include "ai/TalvoAIServerMessage.h"

using namespace aitest;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

class AIClientStream : public ::testing::Test {
protected:
  LoopbackServer server;
};

struct DialectCase {
  TalvoAIProviderType type;
  const char* path; // where the base below sends the request
};

// The request's model is part of the path only for gemini, and there the streaming is asked for in
// the path as well; the other two paths stay the same whatever the model.
const std::vector<DialectCase> dialects{
    {TalvoAIProviderType::openAI, "/v1/chat/completions"},
    {TalvoAIProviderType::claude, "/v1/messages"},
    {TalvoAIProviderType::gemini, "/v1beta/models/model-x:streamGenerateContent"},
};

} // namespace

TEST_F(AIClientStream, EachDialectStreamsItsPiecesInOrder) {
  for (const auto& dialect : dialects) {
    SCOPED_TRACE(dialect.path);
    const auto wire = TalvoAIProviderTypes::dialect(dialect.type);
    // One event split across two writes, CRLF lines, then the end.
    const std::string second = eventFor(wire, "lo, ");
    std::string third = eventFor(wire, "world");
    // After the replacement the newline sits at at + 1, so the search goes on from at + 2; from at
    // + 1 it would find the same newline for ever. "a\n\n" becomes "a\r\n\n", then "a\r\n\r\n".
    for (std::size_t at = third.find('\n'); at != std::string::npos; at = third.find('\n', at + 2))
      third.replace(at, 1, "\r\n");
    // The keep-alive comment and the [DONE] mark must give no piece. The second event is cut after
    // nine bytes, so the client has to hold an unfinished event until the rest arrives.
    server.handle(dialect.path, eventStream({": keep-alive\n\n" + eventFor(wire, "Hel"), second.substr(0, 9),
                                             second.substr(9), third, "data: [DONE]\n\n"}));
    StreamRun run;
    run.start(requestFor(dialect.type, server.httpsURL("/")));
    ASSERT_TRUE(run.waitUntilFinished());
    EXPECT_FALSE(run.error);
    EXPECT_EQ(run.pieces, (std::vector<std::string>{"Hel", "lo, ", "world"}));

    const auto& sent = server.requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Accept"), "text/event-stream");
    EXPECT_FALSE(sent.header("User-Agent")) << "AI requests carry no agent";
    EXPECT_FALSE(sent.header("Cookie"));
    if (wire == TalvoAIWireDialect::generateContent) {
      EXPECT_EQ(sent.query, "alt=sse");
    }
    // The same request is built again without sending it. Comparing the bodies byte for byte needs
    // makeURLRequest to give the same text for the same input.
    const auto expected = TalvoAIClient::makeURLRequest(requestFor(dialect.type, server.httpsURL("/")));
    ASSERT_TRUE(expected);
    EXPECT_EQ(sent.body, expected->body);
  }
}

TEST_F(AIClientStream, PiecesArriveWhileTheAnswerIsStillOpen) {
  LoopbackResponse held = eventStream({openAIEvent("first")});
  // The response never ends, so a client that collected the whole answer first would deliver
  // nothing and the wait below would fail.
  held.neverFinish = true;
  server.handle("/v1/chat/completions", held);
  StreamRun run;
  run.start(requestFor(TalvoAIProviderType::openAI, server.httpsURL("/")));
  TALVO_WAIT_UNTIL(!run.pieces.empty());
  EXPECT_EQ(run.pieces.front(), "first");
  EXPECT_FALSE(run.finished);
}

TEST_F(AIClientStream, ErrorStatusesShowTheServiceOwnMessage) {
  struct Case {
    unsigned status;
    std::string body;
    std::string message;
  };
  // The message is taken from error.message, from error itself when that is a string, or from the
  // text of an HTML page. There the tags, the style and the script go, "&amp;" becomes "&", and
  // title and heading are joined by a space. An empty body gives an empty message.
  const Case cases[] = {
      {401, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})",
       "Incorrect API key provided"},
      {429, R"({"error":"model is overloaded"})", "model is overloaded"},
      {500,
       "<html><head><title>500 Internal Server Error</title><style>h1{}</style></head>"
       "<body><h1>Internal &amp; Server Error</h1><script>x()</script></body></html>",
       "500 Internal Server Error Internal & Server Error"},
      {302, "", ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.status);
    auto answer = LoopbackResponse::withStatus(each.status, each.body);
    if (each.status == 302) answer.headers.emplace_back("Location", server.httpsURL("/elsewhere"));
    server.handle("/v1/chat/completions", answer);
    StreamRun run;
    run.start(requestFor(TalvoAIProviderType::openAI, server.httpsURL("/")));
    ASSERT_TRUE(run.waitUntilFinished());
    // The redirect is reported as an error with status 302 rather than followed.
    EXPECT_EQ(clientError(run.error), TalvoAIClientError::httpStatus(static_cast<int>(each.status), each.message));
    EXPECT_TRUE(run.pieces.empty());
  }
  EXPECT_EQ(server.requestCount("/elsewhere"), 0u) << "a key never follows a redirect";

  // A huge error page: only its start is read, and only a short line of it is shown.
  server.handle("/v1/chat/completions", LoopbackResponse::withStatus(500, std::string(10 * 1024 * 1024, 'x')));
  StreamRun huge;
  huge.start(requestFor(TalvoAIProviderType::openAI, server.httpsURL("/")));
  ASSERT_TRUE(huge.waitUntilFinished());
  const auto error = clientError(huge.error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->statusCode, 500);
  // The limit counts bytes, and the ellipsis comes on top of it; in UTF-8 it takes three bytes,
  // hence size() rather than one.
  EXPECT_LE(error->serverMessage.size(), talvoai::serverMessageShownBytes + std::string("…").size());
  EXPECT_TRUE(error->serverMessage.starts_with("xxxx"));
  EXPECT_NE(error->localizedDescription().find("xxxx"), std::string::npos);
}

TEST_F(AIClientStream, BadRequestsFailBeforeAnythingIsSent) {
  struct Case {
    TalvoAIRequest request;
    TalvoAIClientError error;
  };
  // This address would be refused too, being plain http to another host. Getting missingCredential
  // shows that the key is checked before the address.
  auto noKey = requestFor(TalvoAIProviderType::openAI, "http://not-checked");
  noKey.credential.clear();
  // Plain http is taken only for this machine.
  auto plain = requestFor(TalvoAIProviderType::openAI, "http://api.example/");
  auto badModel = requestFor(TalvoAIProviderType::gemini, server.httpsURL("/"));
  // No model name follows the slash, so no request address can be built. That is reported as an
  // invalid base URL, though the base itself is fine.
  badModel.model = "models/";
  for (auto& c :
       {Case{noKey, TalvoAIClientError::missingCredential()}, Case{plain, TalvoAIClientError::invalidBaseURL()},
        Case{badModel, TalvoAIClientError::invalidBaseURL()}}) {
    StreamRun run;
    run.start(c.request);
    // Even an error known at once is not reported from within the call, so a caller has its stream
    // in hand before onFinish runs.
    EXPECT_FALSE(run.finished) << "reported later, on the main loop";
    ASSERT_TRUE(run.waitUntilFinished());
    EXPECT_EQ(clientError(run.error), c.error);
  }
  EXPECT_TRUE(server.requests().empty());

  // A blank key counts as present and is sent.
  auto blank = requestFor(TalvoAIProviderType::openAI, server.httpsURL("/"));
  // Only an empty key counts as missing, as in the provider form, where two spaces are kept as a
  // key.
  blank.credential = " ";
  server.handle("/v1/chat/completions", eventStream({openAIEvent("ok")}));
  StreamRun run;
  run.start(blank);
  ASSERT_TRUE(run.waitUntilFinished());
  EXPECT_FALSE(run.error);
}

TEST_F(AIClientStream, EmptyAndUnstreamedAnswers) {
  // A complete answer instead of a stream, with its text under message. On a single line it is
  // accepted and comes as one piece.
  const std::string compact = R"({"choices":[{"message":{"content":"Whole"}}]})";
  auto plainJSON = LoopbackResponse::text(compact);
  plainJSON.contentType = "application/json";
  server.handle("/compact/v1/chat/completions", plainJSON);
  auto pretty = plainJSON;
  // The same JSON spread over several indented lines is not recognised as an answer, so the run
  // ends with emptyResponse.
  pretty.body = nlohmann::json::parse(compact).dump(2);
  server.handle("/pretty/v1/chat/completions", pretty);
  // An error event inside a successful response gives no piece and is not passed on as the
  // service's message; the run ends as an empty answer.
  server.handle("/errors/v1/chat/completions",
                eventStream({"event: error\ndata: {\"error\":{\"type\":\"overloaded\"}}\n\n", "data: [DONE]\n\n"}));

  StreamRun compactRun;
  compactRun.start(requestFor(TalvoAIProviderType::openAI, server.httpsURL("/compact")));
  ASSERT_TRUE(compactRun.waitUntilFinished());
  EXPECT_FALSE(compactRun.error);
  EXPECT_EQ(compactRun.pieces, std::vector<std::string>{"Whole"});

  for (const char* base : {"/pretty", "/errors"}) {
    SCOPED_TRACE(base);
    StreamRun run;
    run.start(requestFor(TalvoAIProviderType::openAI, server.httpsURL(base)));
    ASSERT_TRUE(run.waitUntilFinished());
    EXPECT_EQ(clientError(run.error), TalvoAIClientError::emptyResponse());
  }
}

TEST_F(AIClientStream, DroppingTheStreamStopsTheTransfer) {
  // Keeps writing, so the server notices the client has gone.
  LoopbackResponse endless = eventStream(std::vector<std::string>(2000, openAIEvent("tick")));
  endless.chunkInterval = 10ms;
  server.handle("/v1/chat/completions", endless);
  StreamRun run;
  run.start(requestFor(TalvoAIProviderType::openAI, server.httpsURL("/")));
  TALVO_WAIT_UNTIL(run.pieces.size() >= 3);
  run.stream.reset();
  // Taken before the main loop turns again. The wait below turns it, so a piece delivered after
  // the drop would raise the count.
  const auto received = run.pieces.size();
  TALVO_WAIT_UNTIL(server.abortedCount("/v1/chat/completions") == 1);
  EXPECT_EQ(run.pieces.size(), received);
  EXPECT_FALSE(run.finished) << "a dropped stream reports nothing";

  // Dropping it from inside its own piece handler is safe too.
  StreamRun inner;
  // Started directly rather than through start(), because the piece handler has to be its own; the
  // certificate database is therefore passed by hand.
  inner.stream = TalvoAIClient::stream(requestFor(TalvoAIProviderType::openAI, server.httpsURL("/")),
                                       {.onPiece =
                                            [&](std::string piece) {
                                              inner.pieces.push_back(std::move(piece));
                                              // The stream is destroyed while it is calling this
                                              // handler, so the client must not touch it once the
                                              // handler returns. Further ticks must not arrive,
                                              // which leaves one piece.
                                              inner.stream.reset();
                                            },
                                        .onFinish = [&](std::optional<TalvoAIStreamError>) { inner.finished = true; }},
                                       {.tlsDatabase = LoopbackServer::tlsDatabase()});
  // Two, because the first run's aborted transfer on the same path is counted as well.
  TALVO_WAIT_UNTIL(server.abortedCount("/v1/chat/completions") == 2);
  EXPECT_EQ(inner.pieces.size(), 1u);
  EXPECT_FALSE(inner.finished);
}

TEST_F(AIClientStream, TransportFailuresPassThrough) {
  StreamRun untrusted;
  // No certificate database is passed, so the server's certificate is not trusted and the
  // handshake fails. No piece can come, which is why onPiece may stay empty.
  untrusted.stream = TalvoAIClient::stream(requestFor(TalvoAIProviderType::openAI, server.httpsURL("/")),
                                           {.onPiece = {}, .onFinish = [&](std::optional<TalvoAIStreamError> error) {
                                              untrusted.finished = true;
                                              untrusted.error = error;
                                            }});
  ASSERT_TRUE(untrusted.waitUntilFinished());
  ASSERT_TRUE(untrusted.error);
  // A transport failure keeps its own type in the variant and is not turned into a client error;
  // std::get throws if the other type is held.
  EXPECT_EQ(std::get<runtime::HttpError>(*untrusted.error), runtime::HttpError::tlsFailure);

  // Silence after the head ends the request after the idle time, keeping what came.
  LoopbackResponse stalls = eventStream({openAIEvent("partial")});
  stalls.neverFinish = true;
  server.handle("/v1/chat/completions", stalls);
  StreamRun stalled;
  withIdleLimitsFrom(300ms, [&](std::chrono::milliseconds limit) {
    // Each try begins with a fresh run, or the pieces and the finished flag of the one before
    // would count for this one.
    stalled = {};
    stalled.stream = TalvoAIClient::stream(requestFor(TalvoAIProviderType::openAI, server.httpsURL("/")),
                                           {.onPiece = [&](std::string piece) { stalled.pieces.push_back(piece); },
                                            .onFinish =
                                                [&](std::optional<TalvoAIStreamError> error) {
                                                  stalled.finished = true;
                                                  stalled.error = error;
                                                }},
                                           {.tlsDatabase = LoopbackServer::tlsDatabase(), .idleTimeout = limit});
    // True when the run ended without its piece: the limit ran out before the server's first event
    // came, which says nothing about a stall after it.
    return stalled.waitUntilFinished() && stalled.pieces.empty();
  });
  ASSERT_TRUE(stalled.finished);
  EXPECT_EQ(stalled.pieces, std::vector<std::string>{"partial"});
  // What came stays; the answer says it was cut off.
  EXPECT_EQ(clientError(stalled.error), TalvoAIClientError::interrupted());
}
