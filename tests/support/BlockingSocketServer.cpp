#include "support/BlockingSocketServer.h"

#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

using SharedHandler = std::shared_ptr<BlockingSocketServer::Handler>;

gboolean run(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  const SharedHandler handler = *static_cast<SharedHandler*>(data);
  (*handler)(connection);
  return TRUE;
}

void freeHandler(gpointer data, GClosure*) { delete static_cast<SharedHandler*>(data); }

} // namespace

BlockingSocketServer::BlockingSocketServer(Handler handler) {
  // No thread limit: a limited service stops listening while full and starts
  // again when a thread ends, even after the listener was closed, and then
  // spins on "Listener is already closed".
  service = g_threaded_socket_service_new(-1);
  GError* error = nullptr;
  port_ = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service), nullptr, &error);
  if (port_ == 0) {
    const std::string message = error ? error->message : "no port";
    if (error) g_error_free(error);
    g_object_unref(service);
    throw std::runtime_error("BlockingSocketServer cannot listen: " + message);
  }
  g_signal_connect_data(service, "run", G_CALLBACK(run), new SharedHandler(std::make_shared<Handler>(std::move(handler))),
                        freeHandler, GConnectFlags(0));
  g_socket_service_start(service);
}

BlockingSocketServer::~BlockingSocketServer() {
  g_socket_service_stop(service);
  g_socket_listener_close(G_SOCKET_LISTENER(service));
  // Threads still running hold the service, and with it the handler.
  g_object_unref(service);
}

std::string BlockingSocketServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

} // namespace testsupport
