#pragma once
// A loopback port that refuses every connection for as long as this lives: a
// socket bound to it without listening, and without address reuse, so no
// other test's server can take the port while a page is meant to fail there.
// (A server closed before the load frees its port for the next test to bind.)
//
//   testsupport::RefusingPort refusing;
//   load(refusing.url("/nothing")); // connection refused
#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

class RefusingPort {
public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/") const;
  std::string httpsURL(std::string_view path = "/") const;

private:
  int descriptor = -1;
  std::uint16_t port_ = 0;
};

} // namespace testsupport
