/*
 * Runs the HTTP client against loopback servers and checks how each exchange ends: in an answer or
 * in a typed HttpError. A test registers answers on the fixture's server, fills in an HttpRequest
 * and passes it to run(), which spins the main loop until the client's callback has come and hands
 * its result back as a plain return value. Tests that must act while a request is still running
 * call send() or get() themselves and wait in steps. The server's request log then shows what was
 * really sent, which the answer alone cannot tell.
 */
#include <gtest/gtest.h>

#include <thread>

#include "runtime/HttpClient.h"
#include "support/BlockingSocketServer.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/RefusingPort.h"

using namespace runtime;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
  // Takes the request by value, so a test can pass the same object again after changing a field or
  // two.
  HttpResult run(HttpRequest request) { return run(client, std::move(request)); }
  HttpResult run(HttpClient& through, HttpRequest request) {
    // Shared: an answer arriving after the wait gave up must not write into a finished call's frame.
    auto result = std::make_shared<std::optional<HttpResult>>();
    through.send(std::move(request), [result](HttpResult r) { *result = std::move(r); });
    // A wait that gives up is recorded as a failure here, and the next line still returns a value.
    // Callers can then read error() without checking first whether an answer came.
    EXPECT_TRUE(spinUntil([&] { return result->has_value(); }));
    return result->value_or(std::unexpected(HttpError::transferFailed));
  }
  HttpResult get(const std::string& url) {
    HttpRequest request;
    request.url = url;
    return run(std::move(request));
  }

  // Declared before the client, so it is destroyed after it: requests still open when a test ends
  // lose their client first, not the server they talk to.
  LoopbackServer server;
  // The server's certificate is accepted only through this database. A client built without it
  // gets tlsFailure on the https addresses, which TransportFailuresAreTyped relies on.
  HttpClient client{HttpClient::Options{.tlsDatabase = LoopbackServer::tlsDatabase()}};
};

} // namespace

TEST_F(HttpClientTest, GetAndPostCarryHeadersBodyAndOurUserAgent) {
  auto page = LoopbackResponse::text("hello");
  page.headers.emplace_back("X-Answer", "42");
  server.handle("/hello", page);
  // Echoes what arrived, so that the body of the answer proves the method, content type and
  // payload in one comparison.
  server.handle("/echo", [](const LoopbackRequest& request) {
    return LoopbackResponse::text(request.method + "|" + request.header("Content-Type").value_or("") + "|" +
                                  request.body);
  });

  auto result = get(server.url("/hello"));
  ASSERT_TRUE(result) << toRaw(result.error());
  EXPECT_EQ(result->status, 200u);
  EXPECT_EQ(result->body, "hello");
  // Asked for in lower case although the server was given X-Answer: header lookup must ignore
  // case.
  EXPECT_EQ(result->header("x-answer"), "42");
  EXPECT_EQ(result->url, server.url("/hello"));
  EXPECT_EQ(server.requests().back().header("User-Agent"), "TalvoBrowser/1.0");

  HttpRequest post;
  post.method = "POST";
  // Goes over https and by host name, so the same test also covers a handshake that succeeds.
  post.url = server.httpsURL("/echo", "localhost");
  post.body = R"({"a":1})";
  post.contentType = "application/json";
  post.headers.emplace_back("X-Custom", "yes");
  result = run(post);
  ASSERT_TRUE(result) << toRaw(result.error());
  EXPECT_EQ(result->body, R"(POST|application/json|{"a":1})");
  EXPECT_EQ(server.requests().back().header("X-Custom"), "yes");
  EXPECT_TRUE(server.requests().back().https);
}

// An HttpResult holds an error only when no usable answer came. A 410 did come from the server, so
// the result has a value, keeps its body, and differs from a good answer only in status and
// isSuccess().
TEST_F(HttpClientTest, ErrorStatusesAreAnswersNotErrors) {
  server.handle("/gone", LoopbackResponse::withStatus(410, "gone"));
  auto result = get(server.url("/gone"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 410u);
  EXPECT_FALSE(result->isSuccess());
  EXPECT_EQ(result->body, "gone");
}

TEST_F(HttpClientTest, TransportFailuresAreTyped) {
  // A port that was just free: nothing listens there now.
  const testsupport::RefusingPort refusing;
  const std::string closedURL = refusing.url("/");
  // Built without the loopback TLS database, so it has no reason to accept the server's
  // certificate.
  HttpClient untrusting;
  std::optional<HttpResult> tls;
  server.handle("/", LoopbackResponse::text("x"));
  untrusting.get(server.httpsURL("/"), [&](HttpResult r) { tls = std::move(r); });
  TALVO_WAIT_UNTIL(tls.has_value());

  EXPECT_EQ(get(closedURL).error(), HttpError::cannotConnect);
  EXPECT_EQ(tls->error(), HttpError::tlsFailure);
  // Text without a scheme, schemes other than http and https, and an address without a host must
  // all be turned down as invalid, not reported as a failed connection.
  for (const char* bad : {"", "not a url", "file:///etc/passwd", "ftp://127.0.0.1/", "http:///nohost"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(get(bad).error(), HttpError::invalidURL);
  }
}

TEST_F(HttpClientTest, SlowOrSilentServersTimeOut) {
  auto slow = LoopbackResponse::text("late");
  slow.delay = 10s;
  server.handle("/slow", slow);
  server.handle("/silent", LoopbackResponse::never());
  // Sends two chunks and then stays open. Bytes that did arrive must not satisfy or lift the
  // overall limit, so this ends in timedOut just like the two paths that send nothing in time.
  LoopbackResponse trickle;
  trickle.chunks = {"a", "b"};
  trickle.neverFinish = true;
  server.handle("/trickle", trickle);

  for (const char* path : {"/slow", "/silent", "/trickle"}) {
    SCOPED_TRACE(path);
    HttpRequest request;
    request.url = server.url(path);
    request.timeout = 200ms;
    EXPECT_EQ(run(request).error(), HttpError::timedOut);
  }
}

TEST_F(HttpClientTest, BodySizeCapHoldsForDeclaredAndStreamedBodies) {
  server.handle("/declared", LoopbackResponse::text(std::string(2048, 'x')));
  LoopbackResponse streamed;
  // Eight chunks of 512 bytes make 4096 in all, sent one by one, so the cap has to be kept by
  // counting what has come in so far.
  streamed.chunks = std::vector<std::string>(8, std::string(512, 'y'));
  streamed.chunkInterval = 1ms;
  server.handle("/streamed", streamed);

  struct Case {
    const char* path;
    std::uint64_t cap;
    bool fits;
  };
  // The cap is inclusive. The streamed 4096 bytes pass with a cap of 4096 and fail with 4095, one
  // byte short; the 2048 bytes of the other path pass at exactly 2048 and fail at 1024.
  for (const Case& c : {Case{"/declared", 1024, false}, Case{"/declared", 2048, true}, Case{"/streamed", 4095, false},
                        Case{"/streamed", 4096, true}}) {
    SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
    HttpRequest request;
    request.url = server.url(c.path);
    request.maxBodyBytes = c.cap;
    auto result = run(request);
    if (c.fits) {
      ASSERT_TRUE(result);
      EXPECT_EQ(result->body.size(), c.cap);
    } else {
      EXPECT_EQ(result.error(), HttpError::tooLarge);
    }
  }
}

TEST_F(HttpClientTest, RedirectChainsStopAfterTheAllowedHops) {
  // /hop/N redirects to /hop/N-1; /hop/0 answers.
  for (int n = 1; n <= 6; ++n) {
    server.handle("/hop/" + std::to_string(n), LoopbackResponse::redirect("/hop/" + std::to_string(n - 1)));
  }
  server.handle("/hop/0", LoopbackResponse::text("arrived"));

  // Five redirects are still followed without setting any limit: 5 to 4, and so on down to 0. The
  // result carries the last address, not the one asked for.
  auto five = get(server.url("/hop/5"));
  ASSERT_TRUE(five) << toRaw(five.error());
  EXPECT_EQ(five->body, "arrived");
  EXPECT_EQ(five->redirectCount, 5);
  EXPECT_EQ(five->url, server.url("/hop/0"));

  // One hop more than allowed. The count of /hop/0 stays at the one request made by the chain of
  // five, so the client stopped before reaching the end and did not fetch first and complain
  // later.
  EXPECT_EQ(get(server.url("/hop/6")).error(), HttpError::tooManyRedirects);
  EXPECT_EQ(server.requestCount("/hop/0"), 1u);

  HttpRequest manual;
  manual.url = server.url("/hop/1");
  // With following turned off the redirect is itself the answer: status 302, with Location as the
  // server wrote it, still relative.
  manual.followRedirects = false;
  auto unfollowed = run(manual);
  ASSERT_TRUE(unfollowed);
  EXPECT_EQ(unfollowed->status, 302u);
  EXPECT_EQ(unfollowed->header("Location"), "/hop/0");

  std::vector<std::string> asked;
  HttpRequest checked;
  checked.url = server.url("/hop/2");
  // Asked before each hop. The first call makes the list one long and allows the hop, the second
  // makes it two long and refuses, so the request ends with redirectRefused.
  checked.allowRedirect = [&](const std::string& from, const std::string& to) {
    asked.push_back(from + " -> " + to);
    return asked.size() < 2;
  };
  EXPECT_EQ(run(checked).error(), HttpError::redirectRefused);
  // Both sides are absolute although the server sent relative paths: the target is resolved before
  // the callback sees it, so a check on host or scheme can work on it directly.
  EXPECT_EQ(asked, (std::vector<std::string>{server.url("/hop/2") + " -> " + server.url("/hop/1"),
                                             server.url("/hop/1") + " -> " + server.url("/hop/0")}));
}

TEST_F(HttpClientTest, RedirectsChangeMethodAndDropCredentialsLikeABrowser) {
  // A 303 turns the POST into a GET and drops the body, while the 307 below repeats method and
  // body unchanged. Both stay on the same host, so Authorization is kept.
  server.handle("/form", LoopbackResponse::redirect("/result", 303));
  server.handle("/keep", LoopbackResponse::redirect("/result", 307));
  server.handle("/result", [](const LoopbackRequest& request) {
    return LoopbackResponse::text(request.method + "|" + request.body + "|" +
                                  request.header("Authorization").value_or("none"));
  });
  // The same server under another host name. To the client that is a different site, so the
  // Authorization header must not go along.
  server.handle("/elsewhere",
                LoopbackResponse::redirect(server.url("/result", LoopbackServer::Scheme::http, "localhost")));
  // A target with a scheme that cannot be fetched, and below it a 302 set up without any target:
  // both end as invalidRedirect, not as an answer with status 302.
  server.handle("/nowhere", LoopbackResponse::redirect("javascript:alert(1)"));
  server.handle("/empty", LoopbackResponse::withStatus(302));

  HttpRequest post;
  post.method = "POST";
  post.body = "data";
  post.headers.emplace_back("Authorization", "Bearer secret");
  post.url = server.url("/form");
  EXPECT_EQ(run(post)->body, "GET||Bearer secret");
  post.url = server.url("/keep");
  EXPECT_EQ(run(post)->body, "POST|data|Bearer secret");
  post.url = server.url("/elsewhere");
  // From here on a plain GET without a body, so that the only thing left to differ is whether the
  // credentials survive.
  post.method = "GET";
  post.body.clear();
  EXPECT_EQ(run(post)->body, "GET||none");
  // Same host, but from https to plain http: the secret would travel in the clear.
  server.handle("/downgrade",
                LoopbackResponse::redirect(server.url("/result", LoopbackServer::Scheme::http, "localhost")));
  post.url = server.httpsURL("/downgrade", "localhost");
  EXPECT_EQ(run(post)->body, "GET||none");

  EXPECT_EQ(get(server.url("/nowhere")).error(), HttpError::invalidRedirect);
  EXPECT_EQ(get(server.url("/empty")).error(), HttpError::invalidRedirect);
}

TEST_F(HttpClientTest, StreamingDeliversChunksAndCanStopEarly) {
  LoopbackResponse stream;
  stream.contentType = "text/event-stream";
  stream.chunks = {"data: 1\n\n", "data: 2\n\n", "data: 3\n\n"};
  stream.chunkInterval = 20ms;
  server.handle("/events", stream);

  std::string head;
  std::string received;
  HttpRequest request;
  request.url = server.url("/events");
  // Runs with the headers before the body is complete, which is where a caller can learn the
  // content type of a stream.
  request.onHead = [&](const HttpResponse& response) { head = response.header("Content-Type").value_or(""); };
  request.onChunk = [&](std::string_view chunk) {
    received += chunk;
    return true;
  };
  auto result = run(request);
  ASSERT_TRUE(result);
  EXPECT_EQ(head, "text/event-stream");
  EXPECT_EQ(received, "data: 1\n\ndata: 2\n\ndata: 3\n\n");
  // Once onChunk is set the pieces go to it alone. The body in the result stays empty, so a long
  // stream is not also gathered in memory there.
  EXPECT_TRUE(result->body.empty());

  stream.neverFinish = true;
  server.handle("/endless", stream);
  received.clear();
  request.url = server.url("/endless");
  // Returning false ends the transfer. The server never finishes this answer, so only the callback
  // can end it, and stopping on purpose counts as success, not as cancelled.
  request.onChunk = [&](std::string_view chunk) {
    received += chunk;
    return received.find("data: 2") == std::string::npos;
  };
  ASSERT_TRUE(run(request));
  // Each event is 9 characters, so two make 18. Only that much is compared because a chunk need
  // not match one event: the last one may already hold part of the third.
  EXPECT_EQ(received.substr(0, 18), "data: 1\n\ndata: 2\n\n");
}

TEST_F(HttpClientTest, CancellingReportsCancelledAndAGoneClientCallsNothing) {
  server.handle("/silent", LoopbackResponse::never());

  HttpRequest request;
  request.url = server.url("/silent");
  std::optional<HttpResult> result;
  // The client gets a copy of the request, yet cancelling through the original below reaches it:
  // copies share one cancel state.
  client.send(request, [&](HttpResult r) { result = std::move(r); });
  // Waits until the server has seen the request, so the cancel hits one that is really under way.
  TALVO_WAIT_UNTIL(server.requestCount("/silent") == 1);
  request.cancellable.cancel();
  TALVO_WAIT_UNTIL(result.has_value());
  EXPECT_EQ(result->error(), HttpError::cancelled);
  // By the time the callback has been seen, the client no longer counts the request as running.
  EXPECT_EQ(client.runningCount(), 0u);

  // Cancelled from a worker thread.
  HttpRequest fromWorker;
  fromWorker.url = server.url("/silent");
  result.reset();
  client.send(fromWorker, [&](HttpResult r) { result = std::move(r); });
  // Joined at once, so the cancel has been made before the wait starts. The answer still has to
  // arrive through the main loop.
  std::thread([token = fromWorker.cancellable]() mutable { token.cancel(); }).join();
  TALVO_WAIT_UNTIL(result.has_value());
  EXPECT_EQ(result->error(), HttpError::cancelled);

  // Already cancelled before sending.
  result.reset();
  // Reuses the request cancelled above. Even one that never starts must report its end, or a
  // caller waiting for the callback would hang.
  client.send(request, [&](HttpResult r) { result = std::move(r); });
  TALVO_WAIT_UNTIL(result.has_value());
  EXPECT_EQ(result->error(), HttpError::cancelled);

  bool called = false;
  // Earlier requests in this test went to the same path, so the wait below compares with this
  // count and not with 1.
  const auto before = server.requestCount("/silent");
  {
    HttpClient shortLived;
    shortLived.get(server.url("/silent"), [&](HttpResult) { called = true; });
    TALVO_WAIT_UNTIL(server.requestCount("/silent") == before + 1);
  }
  // The client was destroyed with its request still open. That nothing happens cannot be waited
  // for, so the loop turns for a while to give a stray callback its chance to run.
  spinFor(50ms);
  EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, HopHeadersAreMadeAgainForEveryAddress) {
  server.handle("/start", LoopbackResponse::redirect(server.url("/next", LoopbackServer::Scheme::http, "localhost")));
  server.handle("/next", LoopbackResponse::redirect("/last"));
  server.handle("/last", LoopbackResponse::text("done"));

  std::vector<std::string> asked;
  HttpRequest request;
  request.url = server.url("/start");
  // X-Hop is also supplied by hopHeaders below, whose value must replace this one and not be added
  // beside it. X-Kept is not, so it must reach all three addresses unchanged.
  request.headers = {{"X-Hop", "fixed"}, {"X-Kept", "yes"}};
  request.hopHeaders = [&](const std::string& url) {
    asked.push_back(url);
    return HttpHeaders{{"X-Hop", url}};
  };
  auto result = run(request);
  ASSERT_TRUE(result) << toRaw(result.error());
  EXPECT_EQ(result->body, "done");

  // The last redirect is relative, so it resolves against localhost, the host of the hop before
  // it, and not against the host of the first address.
  const std::vector<std::string> expected = {server.url("/start"),
                                             server.url("/next", LoopbackServer::Scheme::http, "localhost"),
                                             server.url("/last", LoopbackServer::Scheme::http, "localhost")};
  EXPECT_EQ(asked, expected);
  ASSERT_EQ(server.requests().size(), 3u);
  for (std::size_t hop = 0; hop < 3; ++hop) {
    EXPECT_EQ(server.requests()[hop].header("X-Hop"), expected[hop]);
    EXPECT_EQ(server.requests()[hop].header("X-Kept"), "yes");
  }
}

TEST_F(HttpClientTest, WithoutUserAgentNoHeaderIsSent) {
  server.handle("/plain", LoopbackResponse::text("x"));
  // The header must be absent altogether, not sent with an empty value.
  HttpClient anonymous{HttpClient::Options{.sendsUserAgent = false}};
  std::optional<HttpResult> result;
  anonymous.get(server.url("/plain"), [&](HttpResult r) { result = std::move(r); });
  TALVO_WAIT_UNTIL(result.has_value());
  ASSERT_TRUE(*result);
  EXPECT_FALSE(server.requests().back().header("User-Agent").has_value());
}

TEST_F(HttpClientTest, IdleTimeOutLetsSteadyStreamsRunAndStopsSilentOnes) {
  // Each piece comes well within the idle limit (with room for a busy machine
  // to stall the loop), the whole takes longer than the limit.
  LoopbackResponse steady;
  // Twelve pieces at 250 ms apart take nearly 3 s, longer than the 2 s idle limit, while each gap
  // uses only an eighth of it. The limit must therefore start again with each piece.
  steady.chunks = std::vector<std::string>(12, "z");
  steady.chunkInterval = 250ms;
  server.handle("/steady", steady);
  LoopbackResponse stalls;
  stalls.chunks = {"a"};
  stalls.neverFinish = true;
  server.handle("/stalls", stalls);
  server.handle("/silent", LoopbackResponse::never());

  HttpRequest request;
  request.url = server.url("/steady");
  // Zero switches the overall limit off, which leaves the idle limit as the only one that can end
  // these requests.
  request.timeout = 0ms;
  request.idleTimeout = 2s;
  auto result = run(request);
  ASSERT_TRUE(result) << toRaw(result.error());
  EXPECT_EQ(result->body, std::string(12, 'z'));

  // One falls silent after its first piece, the other before sending anything. The idle limit has
  // to cover both.
  for (const char* path : {"/stalls", "/silent"}) {
    SCOPED_TRACE(path);
    request.url = server.url(path);
    EXPECT_EQ(run(request).error(), HttpError::timedOut);
  }
}

TEST_F(HttpClientTest, TheConnectionLimitStopsAnUnansweredHandshakeButNotASlowAnswer) {
  // Takes the connection and says nothing: the TLS handshake never ends.
  testsupport::BlockingSocketServer mute([](GSocketConnection* connection) {
    auto* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    char buffer[1024];
    // Reads and drops what the client sends until it closes the connection or the read fails, so
    // the connection stays open without ever being answered.
    while (g_input_stream_read(input, buffer, sizeof buffer, nullptr, nullptr) > 0) {}
  });
  // The limit must let a normal handshake through on this machine in this build (the sanitizers slow it
  // several times): a few times what a whole exchange with the loopback server takes, each on a client of
  // its own so that it makes its own connection. The first one also pays for setting up TLS in this process.
  server.handle("/quick", LoopbackResponse::text("quick"));
  const auto exchangeTime = [&] {
    HttpClient probe{HttpClient::Options{.tlsDatabase = LoopbackServer::tlsDatabase()}};
    HttpRequest quick;
    quick.url = server.httpsURL("/quick");
    const auto started = std::chrono::steady_clock::now();
    auto answered = run(probe, quick);
    EXPECT_TRUE(answered) << toRaw(answered.error());
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  };
  // Thrown away on purpose: it includes the one-time TLS setup and would make the limit far too
  // generous.
  exchangeTime();
  const auto exchange = exchangeTime();

  HttpRequest request;
  request.timeout = 0ms;
  // With an exchange of 20 ms the floor of 300 ms applies; with one of 150 ms the limit becomes
  // 600 ms.
  request.connectTimeout = std::max<std::chrono::milliseconds>(300ms, 4 * exchange);
  // The answer comes well after the connection limit would have run out.
  auto late = LoopbackResponse::text("late");
  late.delay = request.connectTimeout + 700ms;
  server.handle("/late", late);

  // The port does accept the connection, so only a limit that also covers the TLS handshake can
  // end this request.
  request.url = "https://127.0.0.1:" + std::to_string(mute.port()) + "/";
  EXPECT_EQ(run(request).error(), HttpError::timedOut);

  // Once the connection stands, the limit must no longer count. The answer comes 700 ms after it
  // would have run out, over plain http and over https alike.
  for (const auto& url : {server.url("/late"), server.httpsURL("/late")}) {
    SCOPED_TRACE(url);
    request.url = url;
    auto answer = run(request);
    ASSERT_TRUE(answer) << toRaw(answer.error());
    EXPECT_EQ(answer->body, "late");
  }
}
