/*
 * Supplies the network side of the translation tests: one loopback server answers for both
 * services, which are told apart only by request path. TranslationServiceFakes installs the two
 * echo handlers when it is built, hands out service addresses, HTTP options and a client
 * configuration that lead back to that server, and counts requests per path. RefusingAddress is
 * the opposite case, an address where connecting fails.
 */
#pragma once
// Loopback HTTPS stand-ins for the two translation services. By default the
// web-translate fake answers "<target>:<text>" in its object form and the
// translation-memory fake "memory:<text>"; a test swaps either handler.
#include "foundation/URL.h"
#include "support/LoopbackServer.h"
#include "translation/WebTranslationClient.h"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace translationtest {

using testsupport::LoopbackHandler;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

inline constexpr const char* webTranslatePath = "/translate_a/single";
inline constexpr const char* translationMemoryPath = "/get";

// The query's items, decoded.
inline std::map<std::string, std::string> queryOf(const LoopbackRequest& request) {
  std::map<std::string, std::string> items;
  // Only the query text is at hand, so a dummy address goes in front to let the URL parser do the
  // percent-decoding. An unparsable query gives an empty map, an item without a value gives "",
  // and a repeated name keeps its last value.
  auto url = foundation::URL::parse("http://fake/?" + request.query);
  if (!url) return items;
  for (const auto& item : url->queryItems()) items[item.name] = item.value.value_or("");
  return items;
}

inline LoopbackResponse jsonReply(const nlohmann::json& body) {
  auto response = LoopbackResponse::text(body.dump());
  response.contentType = "application/json; charset=utf-8";
  return response;
}

inline LoopbackResponse webTranslateEcho(const LoopbackRequest& request) {
  auto query = queryOf(request);
  // The innermost braces make an object and the pair around them an array: tl=ja and q=cat give
  // {"sentences":[{"trans":"ja:cat"}]}.
  return jsonReply({{"sentences", {{{"trans", query["tl"] + ":" + query["q"]}}}}});
}

inline LoopbackResponse translationMemoryEcho(const LoopbackRequest& request) {
  return jsonReply({{"responseData", {{"translatedText", "memory:" + queryOf(request)["q"]}}}});
}

// An https base on a loopback port that is bound but never listens: every
// connection is refused, and no other server can take the port meanwhile.
class RefusingAddress {
public:
  RefusingAddress() : socket(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr)) {
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free port, so the real number has to be read back after the
    // bind.
    GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
    g_socket_bind(socket, any, FALSE, nullptr);
    auto* bound = G_INET_SOCKET_ADDRESS(g_socket_get_local_address(socket, nullptr));
    base_ = "https://127.0.0.1:" + std::to_string(g_inet_socket_address_get_port(bound)) + "/";
    // The socket address holds its own reference to the loopback address, so all three can be
    // released here. The socket itself must stay open, since closing it would free the port.
    g_object_unref(bound);
    g_object_unref(any);
    g_object_unref(loopback);
  }
  ~RefusingAddress() { g_object_unref(socket); }
  // A copy would release the same socket a second time.
  RefusingAddress(const RefusingAddress&) = delete;
  RefusingAddress& operator=(const RefusingAddress&) = delete;

  const std::string& base() const { return base_; }

private:
  GSocket* socket;
  std::string base_;
};

struct TranslationServiceFakes {
  LoopbackServer server;

  TranslationServiceFakes() {
    server.handle(webTranslatePath, webTranslateEcho);
    server.handle(translationMemoryPath, translationMemoryEcho);
  }

  WebTranslationServices services() const {
    WebTranslationServices services;
    services.webTranslateBase = server.httpsURL("/");
    services.translationMemoryBase = server.httpsURL("/");
    return services;
  }

  static runtime::HttpClient::Options http() {
    runtime::HttpClient::Options options;
    options.tlsDatabase = LoopbackServer::tlsDatabase();
    return options;
  }

  WebTranslationClient::Configuration
  clientConfiguration(std::chrono::milliseconds retryPause = std::chrono::milliseconds(240)) const {
    // Values go in by position, so their order must follow the fields of Configuration.
    return WebTranslationClient::Configuration{services(), http(), retryPause, 4};
  }

  std::size_t webTranslateRequests() const { return server.requestCount(webTranslatePath); }
  std::size_t translationMemoryRequests() const { return server.requestCount(translationMemoryPath); }
};

} // namespace translationtest
