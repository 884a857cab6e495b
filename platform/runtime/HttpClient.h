#pragma once
// Our own HTTP requests (filter lists, suggestions, favicons, AI services)
// over libsoup 3 on the main loop. Bodies are read as a stream so the size
// cap holds however large the answer is; redirects are followed by our code so
// every hop is checked and counted. Main thread only.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/Cancellable.h"

typedef struct _GTlsDatabase GTlsDatabase;

namespace runtime {

enum class HttpError {
  invalidURL,       // not an absolute http or https address
  cannotConnect,    // name not found, connection refused, network down
  timedOut,         // the request's time-out passed
  tlsFailure,       // the server's certificate was not trusted
  tooManyRedirects, // more hops than the request allows
  invalidRedirect,  // a Location that is missing, unreadable or not http(s)
  redirectRefused,  // the request's redirect check said no
  tooLarge,         // the body is over the request's cap
  cancelled,        // the caller cancelled
  transferFailed,   // the connection broke or the answer was malformed
};

std::string_view toRaw(HttpError error);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  unsigned status = 0;
  std::string url; // the address that answered, after redirects
  HttpHeaders headers;
  std::string body; // empty when the request streamed its body
  int redirectCount = 0;

  // First value of a header, compared without case.
  std::optional<std::string> header(std::string_view name) const;
  bool isSuccess() const { return status >= 200 && status < 300; }
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::string body;
  std::string contentType; // of the body

  // For the whole exchange, connecting to the last byte; zero: no such limit.
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
  // Longest silence: from the start (connecting included) to the answer's
  // head, then between pieces of its body (long streamed answers); zero:
  // none. Ends with timedOut.
  std::chrono::milliseconds idleTimeout{0};
  // Longest wait for a connection to carry the request (resolving, connecting,
  // the TLS handshake) on each hop; zero: none. A server that cannot be reached
  // is told from a slow one long before `timeout`. Ends with timedOut.
  std::chrono::milliseconds connectTimeout{0};
  std::uint64_t maxBodyBytes = 32ull * 1024 * 1024;

  bool followRedirects = true;
  int maxRedirects = 5;
  // Asked before each hop with the current and the next address; false stops
  // the request with redirectRefused.
  std::function<bool(const std::string& from, const std::string& to)> allowRedirect;
  // Asked before each hop, the first one included, with the address about to
  // be requested: the headers it gives are set on that hop only, over
  // `headers`. Headers that depend on the address (cookies) are made here.
  std::function<HttpHeaders(const std::string& url)> hopHeaders;

  // Streaming: called once with the final answer's head (body empty), then
  // with each piece of the body as it arrives. Returning false from onChunk
  // ends the request early and successfully.
  std::function<void(const HttpResponse& head)> onHead;
  std::function<bool(std::string_view chunk)> onChunk;

  Cancellable cancellable;
};

using HttpResult = std::expected<HttpResponse, HttpError>;

class HttpClient {
public:
  struct Options {
    std::string userAgent = "TalvoBrowser/1.0";
    // False: no User-Agent header at all (an empty userAgent gets libsoup's own).
    bool sendsUserAgent = true;
    // Certificates to trust in place of the system's (tests); null: the system's.
    GTlsDatabase* tlsDatabase = nullptr;
  };

  HttpClient();
  explicit HttpClient(Options options);
  // Cancels every request still running; their completions are not called.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  using Completion = std::function<void(HttpResult)>;

  // The completion runs later on the main loop, exactly once, unless the
  // client is destroyed first.
  void send(HttpRequest request, Completion completion);
  void get(std::string url, Completion completion);
  void post(std::string url, std::string body, std::string contentType, Completion completion);

  std::size_t runningCount() const;

  struct Operation;

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

} // namespace runtime
