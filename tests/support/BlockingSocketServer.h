#pragma once
// A server on 127.0.0.1 whose handler talks to each connection with blocking
// reads and writes on a thread of its own, for servers that misbehave on
// purpose (hang up mid-body, send a broken head).
//
// The handler and what it captures stay alive until the last connection's
// thread is done, so a server destroyed while a connection is still being
// handled neither touches freed memory nor starts listening again.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

class BlockingSocketServer {
public:
  using Handler = std::function<void(GSocketConnection*)>;

  // Throws std::runtime_error when it cannot listen.
  explicit BlockingSocketServer(Handler handler);
  ~BlockingSocketServer();
  BlockingSocketServer(const BlockingSocketServer&) = delete;
  BlockingSocketServer& operator=(const BlockingSocketServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;

private:
  GSocketService* service = nullptr;
  std::uint16_t port_ = 0;
};

} // namespace testsupport
