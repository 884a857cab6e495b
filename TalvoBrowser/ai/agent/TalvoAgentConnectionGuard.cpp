#include "ai/agent/TalvoAgentConnectionGuard.h"

#include <gio/gio.h>

#include <functional>
#include <vector>

#include "ai/agent/TalvoAgentProxyRequest.h"
#include "foundation/AsciiText.h"
#include "foundation/Base64.h"
#include "foundation/UUID.h"
#include "runtime/MainLoop.h"

namespace {

using Step = std::function<void(GObject*, GAsyncResult*)>;

gpointer stepData(Step step) { return new Step(std::move(step)); }

void runStep(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Step> step(static_cast<Step*>(data));
  (*step)(source, result);
}

constexpr std::size_t relayChunkBytes = 16 * 1024;

std::string plainAnswer(std::string_view status, std::string_view header = {}) {
  std::string text = "HTTP/1.1 " + std::string(status) + "\r\n";
  if (!header.empty()) text.append(header).append("\r\n");
  return text + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// Takes as long for every text of one length, wherever the first difference lies.
bool sameSecret(std::string_view presented, std::string_view expected) {
  if (presented.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t index = 0; index < expected.size(); ++index)
    difference |= static_cast<unsigned char>(presented[index] ^ expected[index]);
  return difference == 0;
}

GInputStream* inputOf(GSocketConnection* connection) { return g_io_stream_get_input_stream(G_IO_STREAM(connection)); }
GOutputStream* outputOf(GSocketConnection* connection) {
  return g_io_stream_get_output_stream(G_IO_STREAM(connection));
}

} // namespace

// One page connection: its head, the judgement, the server connection and the relay both ways.
struct TalvoAgentConnectionGuard::Connection : std::enable_shared_from_this<Connection> {
  struct Direction {
    std::vector<char> buffer = std::vector<char>(relayChunkBytes);
    bool ended = false;
  };

  TalvoAgentConnectionGuard* owner;
  runtime::LifetimeToken::Weak ownerAlive;
  runtime::GObjectRef<GSocketConnection> page;
  runtime::GObjectRef<GSocketConnection> server;
  runtime::GObjectRef<GCancellable> cancellable = runtime::GObjectRef<GCancellable>::adopt(g_cancellable_new());
  runtime::SourceHandle headTimer;
  std::string received;
  std::string toPage;
  std::string toServer;
  talvoagent::ProxyRequest request;
  std::vector<runtime::GObjectRef<GInetAddress>> addresses;
  std::size_t nextAddress = 0;
  Direction upstream;   // page to server
  Direction downstream; // server to page
  std::uint64_t acceptedAs;
  // It presented the run's secret.
  bool admitted = false;
  bool finished = false;

  Connection(TalvoAgentConnectionGuard& guard, GSocketConnection* connection, std::uint64_t order)
      : owner(&guard), ownerAlive(guard.lifetime.weak()),
        page(runtime::GObjectRef<GSocketConnection>::retain(connection)), acceptedAs(order) {}

  bool live() const { return !finished && ownerAlive.isAlive(); }

  void start() {
    headTimer = runtime::runAfter(headTimeout, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->finish();
    });
    readHead();
  }

  void readHead() {
    auto& buffer = downstream.buffer;
    g_input_stream_read_async(inputOf(page.get()), buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, cancellable.get(),
                              runStep, stepData([self = shared_from_this()](GObject* source, GAsyncResult* result) {
                                const auto count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
                                if (count <= 0 || !self->live()) return self->finish();
                                self->received.append(self->downstream.buffer.data(), static_cast<std::size_t>(count));
                                self->headGrew();
                              }));
  }

  void headGrew() {
    if (const auto length = talvoagent::proxyHeadLength(received)) return headReceived(*length);
    if (received.size() > talvoagent::maximumProxyHeadBytes) return answer("431 Request Header Fields Too Large");
    readHead();
  }

  void headReceived(std::size_t length) {
    headTimer.cancel();
    auto parsed = talvoagent::readProxyRequest(std::string_view(received).substr(0, length));
    if (!parsed) {
      return answer(parsed.error() == talvoagent::ProxyRequestError::tooLarge ? "431 Request Header Fields Too Large"
                                                                              : "400 Bad Request");
    }
    request = std::move(*parsed);
    // Another program on this computer is turned away before anything is looked up.
    if (!owner->admits(request.proxyAuthorization)) {
      return answer("407 Proxy Authentication Required",
                    "Proxy-Authenticate: Basic realm=\"" + std::string(proxyRealm) + "\"");
    }
    admitted = true;
    // What the page sent after its head goes to the server as it is.
    received.erase(0, length);
    // Names that mean this machine or its network by their letters, as the navigation check reads them.
    if (!owner->guard.startIsLocal() && talvoagent::isLocalNetworkHostText(request.host)) return refuse(true);
    if (auto literal = talvoagent::inetAddressOf(request.host)) {
      addresses.push_back(std::move(literal));
      return judge();
    }
    const auto resolver = runtime::GObjectRef<GResolver>::adopt(g_resolver_get_default());
    g_resolver_lookup_by_name_async(
        resolver.get(), request.host.c_str(), cancellable.get(), runStep,
        stepData([self = shared_from_this()](GObject* source, GAsyncResult* result) {
          GList* answers = g_resolver_lookup_by_name_finish(G_RESOLVER(source), result, nullptr);
          for (GList* item = answers; item; item = item->next)
            self->addresses.push_back(runtime::GObjectRef<GInetAddress>::retain(G_INET_ADDRESS(item->data)));
          g_resolver_free_addresses(answers);
          if (!self->live()) return self->finish();
          self->judge();
        }));
  }

  // Every answer is judged; the connection goes only to addresses judged here.
  void judge() {
    if (addresses.empty()) return refuse(false);
    for (const auto& address : addresses) {
      if (owner->isSelf(address.get(), request.port) || owner->guard.refusesAddress(address.get(), request.port))
        return refuse(true);
    }
    connectNext();
  }

  void connectNext() {
    if (nextAddress >= addresses.size()) return answer("502 Bad Gateway");
    const auto target = runtime::GObjectRef<GSocketAddress>::adopt(
        g_inet_socket_address_new(addresses[nextAddress++].get(), request.port));
    g_socket_client_connect_async(owner->client.get(), G_SOCKET_CONNECTABLE(target.get()), cancellable.get(), runStep,
                                  stepData([self = shared_from_this()](GObject* source, GAsyncResult* result) {
                                    auto* connection =
                                        g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, nullptr);
                                    self->server = runtime::GObjectRef<GSocketConnection>::adopt(connection);
                                    if (!self->live()) return self->finish();
                                    if (!connection) return self->connectNext();
                                    self->connected();
                                  }));
  }

  void connected() {
    // The connect timeout would also end a quiet socket later on.
    g_socket_set_timeout(g_socket_connection_get_socket(server.get()), 0);
    if (request.kind == talvoagent::ProxyRequest::Kind::tunnel) {
      toPage = "HTTP/1.1 200 Connection established\r\n\r\n";
      toServer = std::move(received);
      return write(page.get(), toPage, [this] { write(server.get(), toServer, [this] { relay(); }); });
    }
    toServer = std::move(request.forwardedHead) + received;
    received.clear();
    write(server.get(), toServer, [this] { relay(); });
  }

  // The callback runs with this connection held, only while it lives.
  void write(GSocketConnection* to, const std::string& text, std::function<void()> then) {
    if (text.empty()) return then();
    g_output_stream_write_all_async(
        outputOf(to), text.data(), text.size(), G_PRIORITY_DEFAULT, cancellable.get(), runStep,
        stepData([self = shared_from_this(), then = std::move(then)](GObject* source, GAsyncResult* result) {
          const bool written = g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr);
          if (!written || !self->live()) return self->finish();
          then();
        }));
  }

  void relay() {
    pump(upstream, page.get(), server.get());
    pump(downstream, server.get(), page.get());
  }

  void pump(Direction& direction, GSocketConnection* from, GSocketConnection* to) {
    g_input_stream_read_async(
        inputOf(from), direction.buffer.data(), direction.buffer.size(), G_PRIORITY_DEFAULT, cancellable.get(), runStep,
        stepData([self = shared_from_this(), &direction, from, to](GObject* source, GAsyncResult* result) {
          const auto count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
          if (count < 0 || !self->live()) return self->finish();
          if (count == 0) {
            // One side is done sending: the other hears it, and may still answer.
            direction.ended = true;
            g_socket_shutdown(g_socket_connection_get_socket(to), FALSE, TRUE, nullptr);
            if (self->upstream.ended && self->downstream.ended) self->finish();
            return;
          }
          g_output_stream_write_all_async(
              outputOf(to), direction.buffer.data(), static_cast<gsize>(count), G_PRIORITY_DEFAULT,
              self->cancellable.get(), runStep,
              stepData([self, &direction, from, to](GObject* written, GAsyncResult* done) {
                if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(written), done, nullptr, nullptr) ||
                    !self->live())
                  return self->finish();
                self->pump(direction, from, to);
              }));
        }));
  }

  void refuse(bool local) {
    owner->refusedSignal.emit({request.host, request.port, local});
    if (!live()) return finish();
    answer("403 Forbidden");
  }

  void answer(std::string_view status, std::string_view header = {}) {
    headTimer.cancel();
    toPage = plainAnswer(status, header);
    write(page.get(), toPage, [this] { finish(); });
  }

  void finish() {
    if (finished) return;
    finished = true;
    headTimer.cancel();
    g_cancellable_cancel(cancellable.get());
    g_io_stream_close(G_IO_STREAM(page.get()), nullptr, nullptr);
    if (server) g_io_stream_close(G_IO_STREAM(server.get()), nullptr, nullptr);
    // The last holder may be the guard's list: this may go with the erase.
    if (ownerAlive.isAlive()) owner->connections.erase(this);
  }
};

TalvoAgentConnectionGuard::TalvoAgentConnectionGuard(talvoagent::NetworkGuard networkGuard)
    : guard(std::move(networkGuard)), secret(foundation::UUID::random().uuidString()),
      authorization("Basic " + foundation::base64Encode(std::string(proxyUser) + ":" + secret)),
      service(runtime::GObjectRef<GSocketService>::adopt(g_socket_service_new())),
      client(runtime::GObjectRef<GSocketClient>::adopt(g_socket_client_new())) {
  // The guard's own connections go straight to the address it judged.
  g_socket_client_set_enable_proxy(client.get(), FALSE);
  g_socket_client_set_timeout(client.get(), static_cast<guint>(connectTimeout.count()));
  const auto loopback = runtime::GObjectRef<GInetAddress>::adopt(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  const auto address = runtime::GObjectRef<GSocketAddress>::adopt(g_inet_socket_address_new(loopback.get(), 0));
  GSocketAddress* effective = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, &effective, nullptr))
    return;
  const auto bound = runtime::GObjectRef<GSocketAddress>::adopt(effective);
  listeningPort = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get()));
  g_signal_connect(service.get(), "incoming",
                   G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
                     static_cast<TalvoAgentConnectionGuard*>(data)->accept(connection);
                     return TRUE;
                   }),
                   this);
  g_socket_service_start(service.get());
}

TalvoAgentConnectionGuard::~TalvoAgentConnectionGuard() {
  lifetime.end();
  g_signal_handlers_disconnect_by_data(service.get(), this);
  g_socket_service_stop(service.get());
  g_socket_listener_close(G_SOCKET_LISTENER(service.get()));
  // Callbacks still on their way keep their connection, never the guard.
  for (auto& [key, connection] : std::exchange(connections, {})) connection->finish();
}

std::optional<std::string> TalvoAgentConnectionGuard::proxyURL() const {
  if (listeningPort == 0) return std::nullopt;
  return "http://127.0.0.1:" + std::to_string(listeningPort);
}

bool TalvoAgentConnectionGuard::admits(const std::optional<std::string>& presented) const {
  if (!presented) return false;
  const std::string_view text = *presented;
  const auto space = text.find(' ');
  if (space == std::string_view::npos || !foundation::equalsIgnoringAsciiCase(text.substr(0, space), "basic"))
    return false;
  const std::string_view expected = std::string_view(authorization).substr(authorization.find(' ') + 1);
  return sameSecret(foundation::trimmingCharacters(text.substr(space + 1), " "), expected);
}

bool TalvoAgentConnectionGuard::isListening() const {
  return listeningPort != 0 && g_socket_service_is_active(service.get());
}

void TalvoAgentConnectionGuard::stopListening() {
  g_socket_service_stop(service.get());
  g_socket_listener_close(G_SOCKET_LISTENER(service.get()));
}

bool TalvoAgentConnectionGuard::dropOldestUnadmitted() {
  std::shared_ptr<Connection> oldest;
  for (const auto& [key, connection] : connections)
    if (!connection->admitted && !connection->finished && (!oldest || connection->acceptedAs < oldest->acceptedAs))
      oldest = connection;
  if (!oldest) return false;
  oldest->finish();
  return true;
}

void TalvoAgentConnectionGuard::accept(GSocketConnection* connection) {
  // Connections that never showed the run's secret give way, oldest first: another
  // program holding every place open would otherwise leave the run's pages none.
  if (connections.size() >= maximumConnections && !dropOldestUnadmitted()) {
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return;
  }
  auto entry = std::make_shared<Connection>(*this, connection, nextAcceptance++);
  connections.emplace(entry.get(), entry);
  entry->start();
}

bool TalvoAgentConnectionGuard::isSelf(GInetAddress* address, std::uint16_t port) const {
  return port == listeningPort && (g_inet_address_get_is_loopback(address) || g_inet_address_get_is_any(address));
}
