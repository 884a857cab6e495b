#pragma once
// A connection to a signal of something that may outlive the connecting object:
// it is cut when the holder goes, so a handler never runs on a dead owner.
// Owners keep these as members instead of disconnecting by hand in destructors.
#include <sigc++/connection.h>

#include <utility>
#include <vector>

namespace runtime {

class ScopedConnection {
public:
  ScopedConnection() = default;
  // Implicit, so `member = signal.connect(...)` reads as it does for a plain connection.
  ScopedConnection(sigc::connection connection) : connection(std::move(connection)) {}
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ScopedConnection(ScopedConnection&& other) noexcept : connection(std::exchange(other.connection, {})) {}
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      reset();
      connection = std::exchange(other.connection, {});
    }
    return *this;
  }
  // Cuts the connection held so far, then holds the new one.
  ScopedConnection& operator=(sigc::connection replacement) {
    reset();
    connection = std::move(replacement);
    return *this;
  }
  ~ScopedConnection() { reset(); }

  // Cuts the connection now; the holder can take a new one later.
  void reset() { connection.disconnect(); }
  bool isConnected() const { return connection.connected(); }
  // Held but not cut: the handler skips calls while blocked.
  void block(bool blocked = true) { connection.block(blocked); }

private:
  sigc::connection connection;
};

// Several connections with one lifetime (a view's handlers on its model's signals).
class ConnectionSet {
public:
  ConnectionSet() = default;
  ConnectionSet(const ConnectionSet&) = delete;
  ConnectionSet& operator=(const ConnectionSet&) = delete;
  ConnectionSet(ConnectionSet&&) noexcept = default;
  ConnectionSet& operator=(ConnectionSet&&) noexcept = default;
  ~ConnectionSet() = default;

  void add(sigc::connection connection) { connections.emplace_back(std::move(connection)); }
  ConnectionSet& operator+=(sigc::connection connection) {
    add(std::move(connection));
    return *this;
  }
  // Cuts every connection held so far.
  void reset() { connections.clear(); }
  bool isEmpty() const { return connections.empty(); }

private:
  std::vector<ScopedConnection> connections;
};

} // namespace runtime
