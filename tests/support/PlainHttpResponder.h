#pragma once
// A plain HTTP server as most servers on the web behave: bytes it cannot read
// as a request (a TLS greeting, say) get "400 Bad Request" at once and the
// connection closes. LoopbackServer's plain port waits for a complete request
// head instead, which a TLS greeting never brings.
//
//   testsupport::PlainHttpResponder plain;
//   load(plain.url("https"));   // https://127.0.0.1:<port>/ against plain HTTP
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace testsupport {

class PlainHttpResponder {
public:
  // Listens on 127.0.0.1 on a free port; throws std::runtime_error when it cannot.
  PlainHttpResponder();
  ~PlainHttpResponder();
  PlainHttpResponder(const PlainHttpResponder&) = delete;
  PlainHttpResponder& operator=(const PlainHttpResponder&) = delete;

  std::uint16_t port() const;
  std::string url(std::string_view scheme = "http", std::string_view path = "/") const;
  // Connections answered so far.
  int answered() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

} // namespace testsupport
