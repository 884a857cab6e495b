#pragma once
// A file server on one address that can go away and come back, for retries
// after the server was down.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RangeServing.h"

namespace downloadtest {

// A file server on one address that can go away and come back. Its first
// answer announces the whole file, sends half of it and holds the rest back, so
// the transfer is still running when the server goes; a range request gets the rest.
class ComebackServer {
public:
  explicit ComebackServer(std::string content) : content(std::move(content)) { start(); }
  ~ComebackServer() { stop(); }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/big.bin"; }
  const std::vector<std::string>& ranges() const { return seenRanges; }

  void start() {
    server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, "/big.bin", &ComebackServer::answer, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << "cannot listen on " << port << ": " << error->message;
      g_error_free(error);
      return;
    }
    GSList* uris = soup_server_get_uris(server);
    port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }

  // As a server that was shut down: its listener and every connection it holds close.
  void stop() {
    if (!server) return;
    for (GSocket* socket : held) {
      g_socket_shutdown(socket, TRUE, TRUE, nullptr);
      g_object_unref(socket);
    }
    held.clear();
    soup_server_disconnect(server);
    g_object_unref(server);
    server = nullptr;
  }

private:
  static void answer(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    auto* self = static_cast<ComebackServer*>(data);
    testsupport::LoopbackRequest request;
    const char* range = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Range");
    self->seenRanges.push_back(range ? range : "");
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_replace(headers, "Content-Disposition", "attachment; filename=\"big.bin\"");
    if (range) {
      request.headers.emplace_back("Range", range);
      const auto answer = rangeAnswer(self->content, request);
      for (const auto& [name, value] : answer.headers)
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
      soup_server_message_set_status(message, answer.status, nullptr);
      soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_COPY, answer.body.data(),
                                       answer.body.size());
      return;
    }
    soup_server_message_set_status(message, 200, nullptr);
    soup_message_headers_set_content_length(headers, static_cast<goffset>(self->content.size()));
    soup_message_headers_set_content_type(headers, "application/octet-stream", nullptr);
    soup_server_message_pause(message);
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    const std::size_t half = self->content.size() / 2;
    for (std::size_t at = 0; at < half; at += 16 * 1024) {
      soup_message_body_append(body, SOUP_MEMORY_COPY, self->content.data() + at,
                               std::min<std::size_t>(16 * 1024, half - at));
    }
    // Never completed: the rest is held back until the server goes.
    if (GSocket* socket = soup_server_message_get_socket(message)) self->held.push_back(G_SOCKET(g_object_ref(socket)));
    soup_server_message_unpause(message);
  }

  std::string content;
  std::uint16_t port = 0;
  SoupServer* server = nullptr;
  std::vector<std::string> seenRanges;
  std::vector<GSocket*> held;
};

} // namespace downloadtest
