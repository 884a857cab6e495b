// The loopback server is shared by every network test, so its own behaviour is
// checked here with a plain libsoup session.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <memory>
#include <optional>

#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

using namespace testsupport;

namespace {

struct Fetch {
  bool done = false;
  guint status = 0;
  std::string body;
  std::string error;
  std::string header;
};

// Travels through libsoup as the callback's user data. It is created with new for each request,
// and the callback deletes it after releasing the message it holds.
struct FetchCall {
  // Shared: an answer arriving after the wait gave up must not write into a finished call's frame.
  std::shared_ptr<Fetch> result;
  SoupMessage* message;
};

// Sends one request and collects the answer on the main loop.
Fetch fetch(SoupSession* session, const std::string& url, const char* method = "GET", std::string body = {}) {
  // Turns the asynchronous call into a blocking one by spinning the main loop. If the wait gives
  // up, the test is marked as failed and the caller gets a copy of the still empty result, while
  // the callback can finish later on its own share.
  auto result = std::make_shared<Fetch>();
  SoupMessage* message = soup_message_new(method, url.c_str());
  if (!body.empty()) {
    // The bytes are a copy of the body and the message keeps its own reference, so ours is dropped
    // right after handing them over.
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(message, "text/plain", bytes);
    g_bytes_unref(bytes);
  }
  soup_message_headers_append(soup_message_get_request_headers(message), "X-Test", "yes");
  auto* call = new FetchCall{result, message};
  soup_session_send_and_read_async(
      session, message, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* asyncResult, gpointer data) {
        auto* call = static_cast<FetchCall*>(data);
        GError* error = nullptr;
        // Returns null and sets the error when the exchange failed. An answer such as 404 is not a
        // failure here and comes back with its bytes.
        GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), asyncResult, &error);
        if (bytes) {
          gsize size = 0;
          const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
          // The data pointer of an empty body can be null, which must not be passed on to
          // assign().
          call->result->body.assign(text ? text : "", size);
          g_bytes_unref(bytes);
        } else {
          call->result->error = error->message;
          g_clear_error(&error);
        }
        // Read from the message and not from the finish call, which returns only the body. Without
        // any answer it stays 0.
        call->result->status = soup_message_get_status(call->message);
        if (const char* value = soup_message_headers_get_one(soup_message_get_response_headers(call->message), "X-Reply"))
          call->result->header = value;
        call->result->done = true;
        // Released only now, because the status and headers above are read from the message and
        // the header text belongs to it.
        g_object_unref(call->message);
        delete call;
      },
      call);
  EXPECT_TRUE(spinUntil([&] { return result->done; }));
  return *result;
}

class LoopbackServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    session = soup_session_new();
    // Makes this session accept the loopback certificate; without it the https addresses fail, as
    // HttpsIsNotTrustedByOtherClients shows.
    soup_session_set_tls_database(session, LoopbackServer::tlsDatabase());
  }
  // Runs before the members are destroyed, so the session is given up while the server still
  // exists.
  void TearDown() override { g_object_unref(session); }

  LoopbackServer server;
  SoupSession* session = nullptr;
};

} // namespace

TEST_F(LoopbackServerTest, AnswersOverHttpAndTrustedHttpsOnBothHostNames) {
  auto response = LoopbackResponse::text("hello");
  response.headers.emplace_back("X-Reply", "42");
  server.handle("/hello", response);

  // The order matters for the log below: entries 0 and 1 are plain http, entries 2 and 3 are
  // https.
  for (const auto& url : {server.url("/hello"), server.url("/hello", LoopbackServer::Scheme::http, "localhost"),
                          server.httpsURL("/hello"), server.httpsURL("/hello", "localhost")}) {
    SCOPED_TRACE(url);
    const Fetch result = fetch(session, url);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.status, 200u);
    EXPECT_EQ(result.body, "hello");
    EXPECT_EQ(result.header, "42");
  }
  ASSERT_EQ(server.requestCount("/hello"), 4u);
  EXPECT_FALSE(server.requests()[0].https);
  EXPECT_TRUE(server.requests()[2].https);
  EXPECT_EQ(server.requests()[0].header("x-test"), "yes");
}

TEST_F(LoopbackServerTest, HttpsIsNotTrustedByOtherClients) {
  server.handle("/", LoopbackResponse::text("secret"));
  // A session of its own, without the loopback TLS database that SetUp() gives to the shared one.
  SoupSession* stranger = soup_session_new();
  const Fetch result = fetch(stranger, server.httpsURL("/"));
  g_object_unref(stranger);
  EXPECT_NE(result.error, "");
  EXPECT_NE(result.body, "secret");
}

TEST_F(LoopbackServerTest, LogsRequestsAndAnswersUnknownPathsWith404) {
  server.handle("/echo", [](const LoopbackRequest& request) {
    return LoopbackResponse::text(request.method + " " + request.query + " " + request.body);
  });
  // The query reaches the handler without its question mark, apart from the path, so a handler for
  // /echo answers whatever the query is.
  EXPECT_EQ(fetch(session, server.url("/echo?a=1&b=2"), "POST", "payload").body, "POST a=1&b=2 payload");
  EXPECT_EQ(fetch(session, server.url("/nothing-here")).status, 404u);
  // The request that got the 404 is logged as well, so a test can find out that code asked for
  // something nobody registered.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].body, "payload");
  EXPECT_EQ(server.requests()[1].path, "/nothing-here");
}

TEST_F(LoopbackServerTest, DelayedAndStreamedAnswersArrive) {
  auto delayed = LoopbackResponse::text("late");
  delayed.delay = std::chrono::milliseconds(50);
  server.handle("/late", delayed);
  LoopbackResponse streamed;
  streamed.chunks = {"one ", "two ", "three"};
  server.handle("/stream", streamed);
  // libsoup follows the redirect by itself, so the fetch below ends with the delayed text of
  // /late.
  server.handle("/moved", LoopbackResponse::redirect("/late", 301));

  EXPECT_EQ(fetch(session, server.url("/late")).body, "late");
  EXPECT_EQ(fetch(session, server.url("/stream")).body, "one two three");
  EXPECT_EQ(fetch(session, server.url("/moved")).body, "late");
}

TEST_F(LoopbackServerTest, AHeldAnswerGoesOnlyWhenReleased) {
  auto held = LoopbackResponse::text("at last");
  held.held = true;
  server.handle("/held", held);
  // Shared with the callback through a second shared_ptr made with new, as libsoup passes on only
  // a raw pointer. The callback deletes that one, and this one keeps the value readable here.
  auto answer = std::make_shared<std::optional<std::string>>();
  SoupMessage* message = soup_message_new("GET", server.url("/held").c_str());
  soup_session_send_and_read_async(
      session, message, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<std::shared_ptr<std::optional<std::string>>*>(data);
        // Errors are not collected: a failed request leaves the answer empty, and the wait after
        // the release then reports it.
        if (GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr)) {
          gsize size = 0;
          const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
          **answer = std::string(text ? text : "", size);
          g_bytes_unref(bytes);
        }
        delete answer;
      },
      new std::shared_ptr<std::optional<std::string>>(answer));
  // Makes sure the held request has arrived before the next fetch, or that fetch would not prove
  // that others are served meanwhile.
  TALVO_WAIT_UNTIL(server.requestCount("/held") == 1);
  EXPECT_EQ(fetch(session, server.url("/other")).status, 404u) << "the server answers others meanwhile";
  EXPECT_FALSE(answer->has_value());
  server.release("/held");
  TALVO_WAIT_UNTIL(answer->has_value());
  EXPECT_EQ(**answer, "at last");
  g_object_unref(message);
}

TEST_F(LoopbackServerTest, NeverAnsweringRequestDoesNotBlockTheServer) {
  server.handle("/never", LoopbackResponse::never());
  server.handle("/ok", LoopbackResponse::text("ok"));
  SoupMessage* message = soup_message_new("GET", server.url("/never").c_str());
  GCancellable* cancellable = g_cancellable_new();
  // Sent without a callback, since no answer is expected. The cancellable is the way to end it.
  soup_session_send_async(session, message, G_PRIORITY_DEFAULT, cancellable, nullptr, nullptr);
  TALVO_WAIT_UNTIL(server.requestCount("/never") == 1);

  EXPECT_EQ(fetch(session, server.url("/ok")).body, "ok");
  // Ends the open request before the test gives up its references and the fixture is taken down.
  g_cancellable_cancel(cancellable);
  g_object_unref(cancellable);
  g_object_unref(message);
}
