// The agent's connection guard: the request heads it reads (a table of good
// and bad ones), then the guard itself on real loopback sockets, with a
// server for the public web and one for the local network.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gio/gio.h>

#include <future>
#include <memory>
#include <vector>

#include "ai/agent/TalvoAgentConnectionGuard.h"
#include "ai/agent/TalvoAgentProxyRequest.h"
#include "aiagent/FakeResolver.h"
#include "aiagent/RawExchange.h"
#include "foundation/Base64.h"
#include "foundation/UUID.h"
#include "runtime/GLibOwnership.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

namespace {

using talvoagent::ProxyRequest;
using talvoagent::ProxyRequestError;
using testsupport::LoopbackResponse;

TEST(AIAgentProxyRequest, HeadsAreReadOrRefused) {
  // A row without an error must be read, and its host and port are compared too. The host comes
  // back in lower case and without IPv6 brackets, and ws without a port means 80. CONNECT must
  // name a port from 1 to 65535, so 0 and 65536 fail. A readable request with no plain http or ws
  // target, such as a relative path, is unsupported and not malformed.
  const struct {
    std::string head;
    std::optional<ProxyRequestError> error;
    std::string host = {};
    std::uint16_t port = 0;
  } cases[] = {
      {"CONNECT Example.COM:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n", {}, "example.com", 443},
      {"CONNECT [::1]:8443 HTTP/1.1\r\n\r\n", {}, "::1", 8443},
      {"GET http://127.0.0.1:81/a HTTP/1.1\r\n\r\n", {}, "127.0.0.1", 81},
      {"GET ws://chat.example/socket HTTP/1.1\r\nUpgrade: websocket\r\n\r\n", {}, "chat.example", 80},
      {"CONNECT example.com HTTP/1.1\r\n\r\n", ProxyRequestError::malformed},
      {"CONNECT example.com:0 HTTP/1.1\r\n\r\n", ProxyRequestError::malformed},
      {"CONNECT example.com:65536 HTTP/1.1\r\n\r\n", ProxyRequestError::malformed},
      {"CONNECT user@example.com:443 HTTP/1.1\r\n\r\n", ProxyRequestError::malformed},
      {"CONNECT [::1:443 HTTP/1.1\r\n\r\n", ProxyRequestError::malformed},
      {"CONNECT [" + std::string(46, 'a') + ":1]:443 HTTP/1.1\r\n\r\n", ProxyRequestError::malformed},
      {"GET http://:80/ HTTP/1.1\r\n\r\n", ProxyRequestError::malformed},
      {"GET http://example.com/#top HTTP/1.1\r\n\r\n", ProxyRequestError::malformed},
      {"GET http://exa mple.com/ HTTP/1.1\r\n\r\n", ProxyRequestError::malformed},
      {"GET http://example.com/ HTTP/2\r\n\r\n", ProxyRequestError::malformed},
      {"GET http://example.com/ HTTP/1.1\n\n", ProxyRequestError::malformed},
      {"GET http://example.com/ HTTP/1.1\r\nA: b\nC: d\r\n\r\n", ProxyRequestError::malformed},
      {"GET http://example.com/ HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", ProxyRequestError::malformed},
      {"GET http://example.com/ HTTP/1.1\r\nA: b\x01\r\n\r\n", ProxyRequestError::malformed},
      {"GET http://example.com/ HTTP/1.1\r\nno colon\r\n\r\n", ProxyRequestError::malformed},
      {"GET http://example.com/ HTTP/1.1\r\n", ProxyRequestError::malformed},
      {"\r\n\r\n", ProxyRequestError::malformed},
      {"GET /relative HTTP/1.1\r\n\r\n", ProxyRequestError::unsupported},
      {"GET https://example.com/ HTTP/1.1\r\n\r\n", ProxyRequestError::unsupported},
      {"OPTIONS * HTTP/1.1\r\n\r\n", ProxyRequestError::unsupported},
      {"GET http://example.com/ HTTP/1.1\r\nX: " + std::string(talvoagent::maximumProxyHeadBytes, 'x') + "\r\n\r\n",
       ProxyRequestError::tooLarge},
  };
  for (const auto& each : cases) {
    const auto request = talvoagent::readProxyRequest(each.head);
    if (each.error) {
      ASSERT_FALSE(request.has_value()) << each.head;
      EXPECT_EQ(request.error(), *each.error) << each.head;
      continue;
    }
    ASSERT_TRUE(request.has_value()) << each.head;
    EXPECT_EQ(request->host, each.host) << each.head;
    EXPECT_EQ(request->port, each.port) << each.head;
  }
  std::string manyHeaders = "GET http://example.com/ HTTP/1.1\r\n";
  // The <= adds one header more than the maximum, which is enough to be too large.
  for (std::size_t index = 0; index <= talvoagent::maximumProxyHeaderCount; ++index) manyHeaders += "A: b\r\n";
  const auto crowded = talvoagent::readProxyRequest(manyHeaders + "\r\n");
  ASSERT_FALSE(crowded.has_value());
  EXPECT_EQ(crowded.error(), ProxyRequestError::tooLarge);
  // The length includes the blank line but not what follows it: 20 characters of request line and
  // 4 of line ends make 24. Without the blank line the head is incomplete and has no length.
  EXPECT_EQ(talvoagent::proxyHeadLength("CONNECT a:1 HTTP/1.1\r\n\r\nrest"), 24u);
  EXPECT_FALSE(talvoagent::proxyHeadLength("CONNECT a:1 HTTP/1.1\r\n").has_value());
}

TEST(AIAgentProxyRequest, APlainRequestReachesTheServerInItsOwnForm) {
  const auto plain = talvoagent::readProxyRequest(
      "POST http://Example.com:81/a/b?c=d HTTP/1.1\r\nHost: attacker.example\r\nProxy-Connection: keep-alive\r\n"
      "Proxy-Authorization: Basic eA==\r\nConnection: keep-alive\r\nKeep-Alive: 5\r\nContent-Length: 2\r\n\r\n");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->kind, ProxyRequest::Kind::forward);
  // The absolute URL becomes a path, and Host is written from the target in its original case,
  // whatever the client sent. The headers meant for the proxy or this one connection go, and
  // Connection: close makes the server end after one answer.
  EXPECT_EQ(plain->forwardedHead, "POST /a/b?c=d HTTP/1.1\r\nHost: Example.com:81\r\nContent-Length: 2\r\n"
                                  "Connection: close\r\n\r\n");
  const auto query = talvoagent::readProxyRequest("GET http://example.com?x HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(query.has_value());
  // A URL without a path gets a slash before its query, and the default port stays out of Host.
  EXPECT_TRUE(query->forwardedHead.starts_with("GET /?x HTTP/1.1\r\nHost: example.com\r\n")) << query->forwardedHead;
  // An upgrade keeps the Connection header it needs.
  const auto socket = talvoagent::readProxyRequest(
      "GET ws://example.com/s HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n");
  ASSERT_TRUE(socket.has_value());
  EXPECT_EQ(socket->forwardedHead,
            "GET /s HTTP/1.1\r\nHost: example.com\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n");
  const auto tunnel = talvoagent::readProxyRequest("CONNECT example.com:443 HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(tunnel.has_value());
  EXPECT_EQ(tunnel->kind, ProxyRequest::Kind::tunnel);
  // The head of a CONNECT is meant for the proxy alone, so there is nothing of it to pass on.
  EXPECT_TRUE(tunnel->forwardedHead.empty());
  EXPECT_FALSE(tunnel->proxyAuthorization.has_value());
}

// What a connection presents to the proxy is kept for the guard, once.
TEST(AIAgentProxyRequest, TheProxyAuthorizationIsKeptAndTwoAreRefused) {
  // The header's name matches in any case, and the spaces around the value are dropped.
  EXPECT_EQ(
      talvoagent::readProxyRequest("POST http://example.com/ HTTP/1.1\r\nproxy-authorization:  Basic eA== \r\n\r\n")
          ->proxyAuthorization,
      "Basic eA==");
  EXPECT_EQ(talvoagent::readProxyRequest("CONNECT example.com:443 HTTP/1.1\r\nProxy-Authorization: Basic eA==\r\n\r\n")
                ->proxyAuthorization,
            "Basic eA==");
  const auto twice = talvoagent::readProxyRequest(
      "CONNECT example.com:443 HTTP/1.1\r\nProxy-Authorization: Basic eA==\r\nProxy-Authorization: Basic eQ==\r\n\r\n");
  // Each value alone would be readable, but the whole head is refused, so the guard never has to
  // pick one of them.
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), ProxyRequestError::malformed);
}

class AIAgentConnectionGuardTest : public ::testing::Test {
protected:
  aiagenttest::FakeResolver names{{{"site.test", {"127.0.0.1"}}, {"localhost", {"127.0.0.1"}}}};
  testsupport::LoopbackServer site;   // the public web here
  testsupport::LoopbackServer router; // the local network
  // Filled in the order in which the guard refuses; some checks go by position.
  std::vector<TalvoAgentConnectionRefusal> refusals;

  // Makes a guard for a run that starts at the given URL, which must be a valid one. A target
  // counts as local when its port is the router's, whatever its address. The refusal handler
  // writes into the fixture, so a guard must not outlive it; the tests keep theirs in local
  // variables.
  std::unique_ptr<TalvoAgentConnectionGuard> makeGuard(const std::string& start) {
    auto guard = std::make_unique<TalvoAgentConnectionGuard>(
        talvoagent::NetworkGuard(*foundation::URL::parse(start),
                                 [port = router.port()](GInetAddress*, std::uint16_t asked) { return asked == port; }));
    guard->refused().connect([this](const TalvoAgentConnectionRefusal& refusal) { refusals.push_back(refusal); });
    return guard;
  }
  std::string port(const testsupport::LoopbackServer& server) const { return std::to_string(server.port()); }
  // Sent as the run's page sends it: with the guard's secret after the request line.
  static std::string exchange(const TalvoAgentConnectionGuard& guard, std::string head) {
    return aiagenttest::exchange(guard.port(), aiagenttest::withProxySecret(guard, std::move(head)));
  }
};

TEST_F(AIAgentConnectionGuardTest, RelaysPublicTargetsAndRefusesTheRest) {
  site.handle("/page", LoopbackResponse::html("<p>public</p>"));
  router.handle("/admin", LoopbackResponse::html("<p>router</p>"));
  auto guard = makeGuard(site.url("/start"));
  ASSERT_TRUE(guard->proxyURL().has_value());
  // The guard's own port, for asking it to connect to itself.
  const auto self = std::to_string(guard->port());

  // A plain request, by name: the server sees its own form of it, one request per connection.
  const auto plain =
      exchange(*guard, "GET http://site.test:" + port(site) + "/page HTTP/1.1\r\nProxy-Connection: keep-alive\r\n\r\n");
  EXPECT_TRUE(plain.starts_with("HTTP/1.1 200")) << plain;
  EXPECT_NE(plain.find("<p>public</p>"), std::string::npos) << plain;
  ASSERT_EQ(site.requestCount("/page"), 1u);
  EXPECT_EQ(site.requests().back().host, "site.test:" + port(site));
  EXPECT_EQ(site.requests().back().header("Connection").value_or(""), "close");
  EXPECT_FALSE(site.requests().back().header("Proxy-Connection").has_value());

  // A tunnel carries whatever follows it.
  const auto tunnel = exchange(*guard, "CONNECT 127.0.0.1:" + port(site) +
                                           " HTTP/1.1\r\n\r\nGET /page HTTP/1.1\r\nHost: x\r\n"
                                           "Connection: close\r\n\r\n");
  // The guard's own 200 comes first and the server's follows directly. The inner request was
  // handed over together with the CONNECT head, so bytes that arrive behind the head must be
  // passed on and not lost.
  EXPECT_TRUE(tunnel.starts_with("HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.1 200")) << tunnel;
  EXPECT_EQ(site.requestCount("/page"), 2u);

  const struct {
    std::string head;
    std::string status;
  } refused[] = {
      {"GET http://127.0.0.1:" + port(router) + "/admin HTTP/1.1\r\n\r\n", "403"},
      {"CONNECT 127.0.0.1:" + port(router) + " HTTP/1.1\r\n\r\n", "403"},
      {"CONNECT 0x7f.1:" + port(router) + " HTTP/1.1\r\n\r\n", "403"},
      {"CONNECT nowhere.test:" + port(site) + " HTTP/1.1\r\n\r\n", "403"},
      {"CONNECT 127.0.0.1:" + self + " HTTP/1.1\r\n\r\n", "403"},
      {"GET http://localhost:" + self + "/ HTTP/1.1\r\n\r\n", "403"},
      {"GET /admin HTTP/1.1\r\nHost: 127.0.0.1:" + port(router) + "\r\n\r\n", "400"},
      {"NOT A REQUEST\r\n\r\n", "400"},
      {"GET http://site.test/ HTTP/1.1\r\nX: " + std::string(20'000, 'x') + "\r\n\r\n", "431"},
  };
  for (const auto& each : refused) {
    const auto answer = exchange(*guard, each.head);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + each.status)) << each.head.substr(0, 80) << " -> " << answer;
  }
  EXPECT_EQ(router.requests().size(), 0u);
  ASSERT_GE(refusals.size(), 2u);
  EXPECT_EQ(refusals.front().host, "127.0.0.1");
  EXPECT_EQ(refusals.front().port, router.port());
  EXPECT_TRUE(refusals.front().local);
  EXPECT_FALSE(refusals[3].local); // the name that does not resolve
  // Connections are closed through the main loop, so the count is waited for and not read once.
  TALVO_WAIT_UNTIL(guard->connectionCount() == 0);
}

// Another program on this computer that finds the port is turned away before
// anything is looked up or relayed, whatever it presents short of the secret.
TEST_F(AIAgentConnectionGuardTest, OnlyTheRunsSecretOpensTheRelay) {
  site.handle("/page", LoopbackResponse::html("<p>public</p>"));
  auto guard = makeGuard(site.url("/start"));
  const auto url = guard->proxyURL();
  ASSERT_TRUE(url.has_value());
  // The secret is kept out of the address, so whoever sees the URL has not seen it.
  EXPECT_EQ(url->find(guard->proxySecret()), std::string::npos) << *url;
  // The form and the user name are right, so only the secret itself can cause the refusal.
  const auto wrongSecret = foundation::base64Encode("agent:" + foundation::UUID::random().uuidString());
  const auto rightSecret = foundation::base64Encode("agent:" + guard->proxySecret());
  const std::string get = "GET http://site.test:" + port(site) + "/page HTTP/1.1\r\n";
  const std::string connect = "CONNECT 127.0.0.1:" + port(site) + " HTTP/1.1\r\n";
  // Goes behind a CONNECT that is turned away; if the guard passed it on, the page count checked
  // below would rise.
  const std::string tunnelled = "GET /page HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  // The cases run from no credentials and a wrong secret to the right one cut two characters
  // short, under another scheme, or missing after the scheme. A comparison of just the common
  // beginning would let the cut one through.
  const std::string turnedAway[] = {
      get + "\r\n",
      connect + "\r\n" + tunnelled,
      get + "Proxy-Authorization: Basic " + wrongSecret + "\r\n\r\n",
      connect + "Proxy-Authorization: Basic " + wrongSecret + "\r\n\r\n" + tunnelled,
      get + "Proxy-Authorization: Basic " + rightSecret.substr(0, rightSecret.size() - 2) + "\r\n\r\n",
      get + "Proxy-Authorization: Bearer " + rightSecret + "\r\n\r\n",
      get + "Proxy-Authorization: Basic\r\n\r\n",
      // The secret as a user of the target, or as a header to the server, is no answer to the proxy.
      get + "Authorization: Basic " + rightSecret + "\r\n\r\n",
  };
  for (const auto& head : turnedAway) {
    // Goes past the fixture's own exchange(), which would add the right secret.
    const auto answer = aiagenttest::exchange(guard->port(), head);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 407 Proxy Authentication Required\r\n")) << head << " -> " << answer;
    EXPECT_NE(answer.find("\r\nProxy-Authenticate: Basic realm=\"agent\"\r\n"), std::string::npos) << answer;
  }
  EXPECT_EQ(site.requestCount("/page"), 0u);
  // No refusal is reported either, since the request is turned away before its target is judged.
  EXPECT_TRUE(refusals.empty());
  // The secret opens it, in either case of the scheme, and never reaches the server.
  const auto allowed =
      aiagenttest::exchange(guard->port(), get + "Proxy-Authorization: basic " + rightSecret + "\r\n\r\n");
  EXPECT_TRUE(allowed.starts_with("HTTP/1.1 200")) << allowed;
  ASSERT_EQ(site.requestCount("/page"), 1u);
  EXPECT_FALSE(site.requests().back().header("Proxy-Authorization").has_value());
  // Each guard has a secret of its own.
  auto other = makeGuard(site.url("/start"));
  EXPECT_NE(other->proxySecret(), guard->proxySecret());
  TALVO_WAIT_UNTIL(guard->connectionCount() == 0);
}

// A listener that went is known as gone.
TEST_F(AIAgentConnectionGuardTest, AStoppedListenerIsKnownAsGone) {
  auto guard = makeGuard(site.url("/start"));
  EXPECT_TRUE(guard->isListening());
  guard->stopListening();
  EXPECT_FALSE(guard->isListening());
}

// The router still counts as local here and only the start differs: a run that begins there may go
// back to it. The guard's own port stays closed even then, since a tunnel to itself would come
// back in as another connection.
TEST_F(AIAgentConnectionGuardTest, ALocalStartGoesAnywhereButIntoTheGuardItself) {
  router.handle("/admin", LoopbackResponse::html("<p>router</p>"));
  auto guard = makeGuard(router.url("/start"));
  const auto admin = exchange(*guard, "GET http://127.0.0.1:" + port(router) + "/admin HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(admin.starts_with("HTTP/1.1 200")) << admin;
  const auto self = exchange(*guard, "CONNECT 127.0.0.1:" + std::to_string(guard->port()) + " HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(self.starts_with("HTTP/1.1 403")) << self;
}

// A socket of the test's own, read without waiting so the guard keeps running on this thread.
class RawConnection {
public:
  // On the loopback the kernel completes the connect from the listener's queue before the guard
  // accepts anything, so this blocking call works on the guard's own thread. A failure is kept in
  // connected, because fatal test assertions cannot be used in a constructor.
  explicit RawConnection(std::uint16_t port) : socket(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { ::close(socket); }
  // A copy would close the same descriptor a second time.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool send(std::string_view text) const {
    // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would end the
    // test program. A partial write counts as a failure.
    return ::send(socket, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Reads what has come; true once the other side closed.
  bool readAvailable() {
    char buffer[4096];
    while (true) {
      const auto count = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
      if (count == 0) return true;
      // Nothing to read for now means still open. Another error, such as a reset, counts as
      // closed, because a connection can end that way too.
      if (count < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
      received.append(buffer, static_cast<std::size_t>(count));
    }
  }

  bool connected = false;
  // Grows over the calls, so an answer that comes in pieces can be searched as one text.
  std::string received;

private:
  int socket;
};

TEST_F(AIAgentConnectionGuardTest, EverySocketClosesWhenTheGuardGoes) {
  auto guard = makeGuard(site.url("/start"));
  // A connection that never says where it goes, and a tunnel held open.
  RawConnection idle(guard->port());
  RawConnection tunnel(guard->port());
  ASSERT_TRUE(idle.connected && tunnel.connected);
  // The head breaks off in mid-line, so the guard has to wait for the rest and the connection
  // holds its place without having shown the secret.
  ASSERT_TRUE(idle.send("CONNECT 127.0.0.1:"));
  ASSERT_TRUE(
      tunnel.send(aiagenttest::withProxySecret(*guard, "CONNECT 127.0.0.1:" + port(site) + " HTTP/1.1\r\n\r\n")));
  // The comma reads first and then looks for the end of the head, each time the condition is
  // tried. The outer parentheses keep it one macro argument.
  TALVO_WAIT_UNTIL((tunnel.readAvailable(), tunnel.received.find("\r\n\r\n") != std::string::npos));
  EXPECT_TRUE(tunnel.received.starts_with("HTTP/1.1 200")) << tunnel.received;
  // A connection counts even while its target is unknown, so the idle one is included.
  EXPECT_EQ(guard->connectionCount(), 2u);
  // The test closes neither socket itself, so both closings seen after this come from the guard's
  // side.
  guard.reset();
  TALVO_WAIT_UNTIL(idle.readAvailable());
  TALVO_WAIT_UNTIL(tunnel.readAvailable());
}

// Another program that fills every place with connections that never say a
// word cannot keep the run's own pages out.
TEST_F(AIAgentConnectionGuardTest, SilentConnectionsOfAnotherProgramGiveWayToTheRunsPages) {
  site.handle("/page", LoopbackResponse::html("<p>public</p>"));
  auto guard = makeGuard(site.url("/start"));
  // Held by pointer because a RawConnection can be neither copied nor moved.
  std::vector<std::unique_ptr<RawConnection>> silent;
  for (std::size_t index = 0; index < TalvoAgentConnectionGuard::maximumConnections; ++index) {
    silent.push_back(std::make_unique<RawConnection>(guard->port()));
    ASSERT_TRUE(silent.back()->connected);
    // Waiting for each one to be accepted runs the loop between connects and fixes their order of
    // arrival, so the front of the list is the oldest.
    TALVO_WAIT_UNTIL(guard->connectionCount() == index + 1);
  }
  // By now the places are all taken and the test frees none, so the first page gets in only if the
  // guard gives one up.
  for (int page = 0; page < 3; ++page) {
    const auto answer = exchange(*guard, "GET http://site.test:" + port(site) + "/page HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
  }
  EXPECT_EQ(site.requestCount("/page"), 3u);
  // The oldest silent ones went; the guard never holds more than its limit.
  TALVO_WAIT_UNTIL(silent.front()->readAvailable());
  // Not an equality, because places may have become free once the pages were done.
  EXPECT_LE(guard->connectionCount(), TalvoAgentConnectionGuard::maximumConnections);
}

} // namespace
