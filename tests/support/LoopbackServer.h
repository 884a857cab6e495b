#pragma once
// A real HTTP and HTTPS server on the loopback interface for tests: web pages,
// HTTP clients and downloads talk to it instead of the internet.
//
// It runs on the default GLib main context, so a test spins the main loop
// (TALVO_WAIT_UNTIL) while its client works. HTTPS uses a self-signed
// certificate made once per test process; only clients given tlsDatabase()
// (libsoup) or certificate() (webkit_network_session_allow_tls_certificate_for_host)
// trust it.
//
//   testsupport::LoopbackServer server;
//   server.handle("/page", LoopbackResponse::html("<p>hi</p>"));
//   server.handle("/slow", [](const LoopbackRequest&) {
//     auto r = LoopbackResponse::text("late");
//     r.delay = std::chrono::seconds(5);
//     return r;
//   });
//   load(server.url("/page"));              // http://127.0.0.1:<port>/page
//   load(server.url("/page", Scheme::https, "localhost"));
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _GTlsDatabase GTlsDatabase;

namespace testsupport {

struct LoopbackRequest {
  std::string method;
  std::string path;
  std::string query;  // without "?"; empty when there is none
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool https = false;
  std::string host;  // the Host header

  // First value of a header, compared without case.
  std::optional<std::string> header(std::string_view name) const;
};

struct LoopbackResponse {
  unsigned status = 200;
  std::string contentType = "text/html; charset=utf-8";  // empty: no Content-Type
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Wait this long before answering (a main-loop timeout, the server stays responsive).
  std::chrono::milliseconds delay{0};
  // Never send an answer: the client waits until it gives up or the server goes.
  bool neverAnswer = false;
  // Hold the answer until the test calls LoopbackServer::release(path): a load
  // the test acts on is surely still running, however busy the machine.
  bool held = false;

  // Streaming: when chunks is not empty the body is sent with chunked encoding,
  // one chunk per chunkInterval, and `body` is ignored. With neverFinish the
  // connection stays open after the last chunk.
  std::vector<std::string> chunks;
  std::chrono::milliseconds chunkInterval{10};
  bool neverFinish = false;

  static LoopbackResponse html(std::string body);
  static LoopbackResponse text(std::string body);
  static LoopbackResponse png(std::string body);
  static LoopbackResponse withStatus(unsigned status, std::string body = {});
  static LoopbackResponse redirect(std::string location, unsigned status = 302);
  static LoopbackResponse never();
};

using LoopbackHandler = std::function<LoopbackResponse(const LoopbackRequest&)>;

class LoopbackServer {
public:
  enum class Scheme { http, https };

  // Listens on 127.0.0.1 (and ::1 where the system has it) on free ports.
  // Throws std::runtime_error when it cannot listen.
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Handlers match the exact path (no query). Paths without one answer 404.
  void handle(const std::string& path, LoopbackResponse response);
  void handle(const std::string& path, LoopbackHandler handler);
  void remove(const std::string& path);
  // Sends the held answers of the requests for this path received so far.
  void release(std::string_view path);

  std::uint16_t port(Scheme scheme = Scheme::http) const;
  // "http://127.0.0.1:<port><path>"; host may be "localhost".
  std::string url(std::string_view path = "/", Scheme scheme = Scheme::http,
                  std::string_view host = "127.0.0.1") const;
  std::string httpsURL(std::string_view path = "/", std::string_view host = "127.0.0.1") const {
    return url(path, Scheme::https, host);
  }

  // Every request received so far, oldest first.
  const std::vector<LoopbackRequest>& requests() const { return log; }
  std::size_t requestCount(std::string_view path) const;
  void clearRequests() { log.clear(); }
  // Answers to this path that ended because the client went away before
  // their last byte (a cancelled stream); the server notices on its next write.
  std::size_t abortedCount(std::string_view path) const;

  // The server's certificate and a database that trusts only it.
  static GTlsCertificate* certificate();
  static GTlsDatabase* tlsDatabase();
  static std::string certificatePem();

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
  std::map<std::string, LoopbackHandler> handlers;
  std::vector<LoopbackRequest> log;
  std::vector<std::string> abortedPaths;

  friend struct Impl;
};

} // namespace testsupport
