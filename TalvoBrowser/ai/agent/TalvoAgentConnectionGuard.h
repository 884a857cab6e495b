#pragma once
// The agent's hidden pages reach the web only through this relay: a small
// proxy on 127.0.0.1 that their network session is told to use. For each
// connection it reads where the page wants to go, resolves the name itself,
// judges every answer with the run's network guard and connects to exactly
// the address it judged. A name that answers otherwise by the time the
// engine connects, or a page's own fetch, image or socket, cannot reach the
// local network: a refused connection gets "403 Forbidden". It relays only
// for the run's own pages: a head without the user and secret made for the
// guard gets "407" (Basic) before anything is judged, and the run's pages
// answer that question with them (never logged). Main thread only; every socket
// closes when the guard goes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sigc++/signal.h>

#include "ai/agent/TalvoAgentNetworkGuard.h"
#include "runtime/GLibOwnership.h"
#include "runtime/LifetimeToken.h"

typedef struct _GSocketClient GSocketClient;
typedef struct _GSocketConnection GSocketConnection;
typedef struct _GSocketService GSocketService;

// A connection the guard refused.
struct TalvoAgentConnectionRefusal {
  std::string host; // lowercased; an IPv6 address without brackets
  std::uint16_t port = 0;
  bool local = true; // false: the name did not resolve
};

class TalvoAgentConnectionGuard {
public:
  static constexpr std::size_t maximumConnections = 128;
  // A connection that has not said where it goes by then is closed.
  static constexpr std::chrono::seconds headTimeout{30};
  static constexpr std::chrono::seconds connectTimeout{30};

  explicit TalvoAgentConnectionGuard(talvoagent::NetworkGuard guard);
  ~TalvoAgentConnectionGuard();
  TalvoAgentConnectionGuard(const TalvoAgentConnectionGuard&) = delete;
  TalvoAgentConnectionGuard& operator=(const TalvoAgentConnectionGuard&) = delete;

  // The user the proxy address names; its password is the guard's secret.
  static constexpr std::string_view proxyUser = "agent";
  static constexpr std::string_view proxyRealm = "agent";

  // "http://127.0.0.1:<port>"; none when it could not listen, and then
  // nothing may browse through it. The credential stays out of the address:
  // the engine would send a retried request to the proxy's own address.
  std::optional<std::string> proxyURL() const;
  // The password the run's pages answer the guard's question with.
  const std::string& proxySecret() const { return secret; }
  std::uint16_t port() const { return listeningPort; }
  // False once the listener is gone: nothing can browse through the guard any more.
  bool isListening() const;
  // Closes the listener, as when it fails; connections already made go on.
  void stopListening();
  std::size_t connectionCount() const { return connections.size(); }
  sigc::signal<void(const TalvoAgentConnectionRefusal&)>& refused() { return refusedSignal; }

private:
  struct Connection;

  void accept(GSocketConnection* connection);
  // Ends the oldest connection that has not presented the secret; false when there is none.
  bool dropOldestUnadmitted();
  // The guard's own address: never a target, from any start.
  bool isSelf(GInetAddress* address, std::uint16_t port) const;
  bool admits(const std::optional<std::string>& presented) const;

  talvoagent::NetworkGuard guard;
  std::string secret;
  std::string authorization;
  runtime::GObjectRef<GSocketService> service;
  runtime::GObjectRef<GSocketClient> client;
  std::uint16_t listeningPort = 0;
  std::map<const Connection*, std::shared_ptr<Connection>> connections;
  std::uint64_t nextAcceptance = 0;
  sigc::signal<void(const TalvoAgentConnectionRefusal&)> refusedSignal;
  runtime::LifetimeToken lifetime;
};
