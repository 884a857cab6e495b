/*
 * Gives a fixed 400 response to a connection on a free loopback port, whatever bytes it sent. The
 * constructor binds a GSocketService, whose "incoming" signal hands the connection to an Exchange;
 * that reads once, writes the answer, closes and frees itself. These callbacks run on the GLib
 * main loop, so a test must spin the loop to get an answer. The responder and its exchanges share
 * one count of answers.
 */
#include "support/PlainHttpResponder.h"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

// Content-Length covers the body alone: the 11 characters of "Bad Request" and the newline make
// 12.
constexpr std::string_view badRequest =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 12\r\nConnection: close\r\n\r\n"
    "Bad Request\n";
constexpr std::size_t readSize = 16 * 1024;

// One connection: read what the client sent, answer, close. Reading first
// matters: closing with unread bytes resets the connection instead.
struct Exchange {
  GSocketConnection* connection;
  std::shared_ptr<int> answered; // outlives the responder when a read is still pending
  std::array<char, readSize> buffer{};

  // The exchange owns itself on the heap until read() deletes it, since the buffer must stay in
  // place while the read is pending. Its own reference keeps the connection alive after the signal
  // handler returns.
  static void start(GSocketConnection* connection, std::shared_ptr<int> answered) {
    auto* exchange = new Exchange{G_SOCKET_CONNECTION(g_object_ref(connection)), std::move(answered)};
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(connection)), exchange->buffer.data(),
                              exchange->buffer.size(), G_PRIORITY_DEFAULT, nullptr, &Exchange::read, exchange);
  }

  static void read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* exchange = static_cast<Exchange*>(data);
    const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
    // Zero means the client closed without sending, -1 that the read failed: neither is answered
    // or counted, but both still reach the clean-up below.
    if (got > 0) {
      GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(exchange->connection));
      g_output_stream_write_all(out, badRequest.data(), badRequest.size(), nullptr, nullptr, nullptr);
      ++*exchange->answered;
    }
    g_io_stream_close(G_IO_STREAM(exchange->connection), nullptr, nullptr);
    g_object_unref(exchange->connection);
    delete exchange;
  }
};

} // namespace

struct PlainHttpResponder::Impl {
  GSocketService* service = g_socket_service_new();
  std::uint16_t port = 0;
  std::shared_ptr<int> answered = std::make_shared<int>(0);

  static gboolean incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    Exchange::start(connection, static_cast<Impl*>(data)->answered);
    return TRUE;
  }
};

PlainHttpResponder::PlainHttpResponder() : impl(std::make_unique<Impl>()) {
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the system pick a free port, which is read back from the bound address.
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* bound = nullptr;
  GError* error = nullptr;
  const bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(impl->service), address, G_SOCKET_TYPE_STREAM,
                                                       G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!listening) {
    const std::string message = error->message;
    g_error_free(error);
    // A constructor that throws gets no destructor call, so the service is released here.
    g_object_unref(impl->service);
    throw std::runtime_error("PlainHttpResponder cannot listen: " + message);
  }
  impl->port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_signal_connect(impl->service, "incoming", G_CALLBACK(Impl::incoming), impl.get());
  g_socket_service_start(impl->service);
}

PlainHttpResponder::~PlainHttpResponder() {
  g_socket_service_stop(impl->service);
  g_socket_listener_close(G_SOCKET_LISTENER(impl->service));
  // The handler's data is the Impl about to be freed, so it must not stay connected if something
  // else still holds the service.
  g_signal_handlers_disconnect_by_data(impl->service, impl.get());
  g_object_unref(impl->service);
}

std::uint16_t PlainHttpResponder::port() const { return impl->port; }

std::string PlainHttpResponder::url(std::string_view scheme, std::string_view path) const {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(impl->port) + std::string(path);
}

int PlainHttpResponder::answered() const { return *impl->answered; }

} // namespace testsupport
