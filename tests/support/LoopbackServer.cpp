/*
 * Runs a libsoup server that logs each request, looks up the handler for its path and sends what
 * that handler returns. Plain answers go out at once. Delayed, held, unanswered and streamed ones
 * pause the message and wait in a list until a timer or release() resumes them, and the server's
 * finished and aborted signals take them off it again. Requests, timers and signals run on the
 * main loop and share the owner's log and handler map without a lock. The HTTPS side uses one
 * certificate, made on first use.
 */
#include "support/LoopbackServer.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <stdexcept>

#include "foundation/AsciiText.h"
#include "support/TempTalvoHome.h"

namespace testsupport {
namespace {

// Ends, at the socket, every connection this process accepted on one of the
// ports. A client that went away during its TLS handshake leaves the server's
// handshake thread waiting for bytes that never come, and disconnecting the
// server waits for that thread; a shut socket ends the wait at once.
void shutDownAcceptedConnections(std::initializer_list<std::uint16_t> ports) {
  // With an error code the iterator does not throw on opening: if the directory cannot be read,
  // the loop simply has no entries.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    int listening = 0;
    socklen_t length = sizeof listening;
    // The option query fails for descriptors that are not sockets, which skips files and pipes.
    // Listening sockets are left for soup_server_disconnect to close.
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || listening) continue;
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) continue;
    std::uint16_t port = 0;
    if (local.ss_family == AF_INET) port = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    else if (local.ss_family == AF_INET6) port = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    else continue;
    // The local port tells the two ends apart when the client lives in this process too: for a
    // connection from port 50000 to a server on 40000, only the descriptor whose local port is
    // 40000 is shut. shutdown() leaves the descriptor open, so its number cannot be reused while
    // its owner still holds it.
    if (port != 0 && std::find(ports.begin(), ports.end(), port) != ports.end()) shutdown(fd, SHUT_RDWR);
  }
}

// A self-signed certificate for 127.0.0.1, ::1 and localhost, made once per process. It also
// names example.com and example.org with their subdomains, which tests reach
// through TestResolver.
struct TestCertificate {
  TempFolder folder;
  std::string pem;
  GTlsCertificate* certificate = nullptr;
  GTlsDatabase* database = nullptr;

  TestCertificate() {
    const std::string keyFile = (folder.path() / "key.pem").string();
    const std::string certFile = (folder.path() / "cert.pem").string();
    const char* argv[] = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                          "-nodes", "-keyout", keyFile.c_str(), "-out", certFile.c_str(), "-days", "3",
                          "-subj", "/CN=localhost", "-addext",
                          "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:0:0:0:0:0:0:0:1,DNS:example.com,DNS:*.example.com,"
                          "DNS:example.org,DNS:*.example.org", nullptr};
    GError* error = nullptr;
    gint status = 0;
    gchar* errors = nullptr;
    // A failed launch fills error. An openssl that ran but exited with a failure leaves error
    // null, and the message then comes from its captured stderr.
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                      nullptr, nullptr, nullptr, &errors, &status, &error) ||
        !g_spawn_check_wait_status(status, nullptr)) {
      std::string message = error ? error->message : (errors ? errors : "openssl failed");
      g_clear_error(&error);
      g_free(errors);
      throw std::runtime_error("cannot make the test certificate: " + message);
    }
    g_free(errors);

    // A failed read is not reported here and leaves pem empty; loading the same file below is what
    // throws.
    gchar* certText = nullptr;
    g_file_get_contents(certFile.c_str(), &certText, nullptr, nullptr);
    pem = certText ? certText : "";
    g_free(certText);

    certificate = g_tls_certificate_new_from_files(certFile.c_str(), keyFile.c_str(), &error);
    if (!certificate) {
      std::string message = error->message;
      g_clear_error(&error);
      throw std::runtime_error("cannot load the test certificate: " + message);
    }
    database = g_tls_file_database_new(certFile.c_str(), &error);
    if (!database) {
      std::string message = error->message;
      g_clear_error(&error);
      throw std::runtime_error("cannot load the test trust database: " + message);
    }
  }

  ~TestCertificate() {
    g_clear_object(&certificate);
    g_clear_object(&database);
  }

  // Built on the first call. If the constructor throws, the static stays uninitialised and the
  // next call tries again.
  static TestCertificate& shared() {
    static TestCertificate instance;
    return instance;
  }
};

std::uint16_t portOf(GUri* uri) { return static_cast<std::uint16_t>(g_uri_get_port(uri)); }

} // namespace

// An absent header gives nullopt, so a caller can tell it from one sent with an empty value.
std::optional<std::string> LoopbackRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (foundation::equalsIgnoringAsciiCase(key, name)) return value;
  }
  return std::nullopt;
}

LoopbackResponse LoopbackResponse::html(std::string body) {
  LoopbackResponse response;
  response.body = std::move(body);
  return response;
}

LoopbackResponse LoopbackResponse::png(std::string body) {
  LoopbackResponse response;
  response.contentType = "image/png";
  response.body = std::move(body);
  return response;
}

LoopbackResponse LoopbackResponse::text(std::string body) {
  LoopbackResponse response;
  response.contentType = "text/plain; charset=utf-8";
  response.body = std::move(body);
  return response;
}

LoopbackResponse LoopbackResponse::withStatus(unsigned status, std::string body) {
  LoopbackResponse response = text(std::move(body));
  response.status = status;
  return response;
}

// Built on withStatus, so a redirect also carries the plain text content type and, by default, an
// empty body.
LoopbackResponse LoopbackResponse::redirect(std::string location, unsigned status) {
  LoopbackResponse response = withStatus(status);
  response.headers.emplace_back("Location", std::move(location));
  return response;
}

LoopbackResponse LoopbackResponse::never() {
  LoopbackResponse response;
  response.neverAnswer = true;
  return response;
}

struct LoopbackServer::Impl {
  // A message whose answer is still being sent: delayed, held, never answered or streaming.
  struct Pending {
    // Timer callbacks receive only the entry's address and get back to the server state through
    // this pointer.
    Impl* impl = nullptr;
    // Holds a reference of its own, dropped in onMessageDone or in the destructor.
    SoupServerMessage* message = nullptr;
    std::string path;
    LoopbackResponse response;
    std::size_t nextChunk = 0;
    // Source id of the running timeout, 0 when there is none. Each callback clears it as it fires,
    // because g_source_remove must not be given an id that has already gone.
    guint timer = 0;
  };

  LoopbackServer& owner;
  SoupServer* server = nullptr;
  std::uint16_t httpPort = 0;
  std::uint16_t httpsPort = 0;
  // A list, because timers keep the address of their entry: adding or erasing other entries must
  // not move it.
  std::list<Pending> pending;

  explicit Impl(LoopbackServer& owner) : owner(owner) {
    server = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "tls-certificate", TestCertificate::shared().certificate,
                                      "server-header", "TalvoLoopback", nullptr));
    // A null path registers this handler for all paths; respond() does the matching, including the
    // 404.
    soup_server_add_handler(server, nullptr, &Impl::onRequest, this, nullptr);
    g_signal_connect(server, "request-finished", G_CALLBACK(&Impl::onMessageDone), this);
    g_signal_connect(server, "request-aborted", G_CALLBACK(&Impl::onMessageAborted), this);

    GError* error = nullptr;
    // Port 0 lets the system pick a free port, separately for HTTP and HTTPS, so the numbers are
    // known only from the URIs read back below.
    if (!soup_server_listen_local(server, 0, SoupServerListenOptions(0), &error) ||
        !soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_HTTPS, &error)) {
      std::string message = error ? error->message : "unknown";
      g_clear_error(&error);
      // The destructor does not run when a constructor throws, so the server is released by hand.
      g_object_unref(server);
      throw std::runtime_error("loopback server cannot listen: " + message);
    }
    GSList* uris = soup_server_get_uris(server);
    for (GSList* item = uris; item; item = item->next) {
      auto* uri = static_cast<GUri*>(item->data);
      if (g_strcmp0(g_uri_get_scheme(uri), "https") == 0) httpsPort = portOf(uri);
      else httpPort = portOf(uri);
    }
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }

  ~Impl() {
    // Timers go first, since their callbacks would use entries that are about to be freed.
    for (auto& entry : pending) {
      if (entry.timer) g_source_remove(entry.timer);
      entry.timer = 0;
    }
    // The owner's log, handlers and aborted paths are declared after impl and so are already
    // destroyed here. Shutting the sockets below can abort messages, and onMessageAborted would
    // then write to a dead list if it were still connected.
    g_signal_handlers_disconnect_by_data(server, this);
    shutDownAcceptedConnections({httpPort, httpsPort});
    soup_server_disconnect(server);
    for (auto& entry : pending) g_object_unref(entry.message);
    pending.clear();
    g_object_unref(server);
  }

  static void onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    static_cast<Impl*>(data)->respond(message, path);
  }

  // Answers sent at once have no entry, hence the early return. A client can leave during a delay
  // or between two chunks, so a running timer is removed before its entry is erased.
  static void onMessageDone(SoupServer*, SoupServerMessage* message, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    auto it = std::find_if(self->pending.begin(), self->pending.end(),
                           [&](const Pending& entry) { return entry.message == message; });
    if (it == self->pending.end()) return;
    if (it->timer) g_source_remove(it->timer);
    g_object_unref(it->message);
    self->pending.erase(it);
  }

  // The path is taken from the message, not from a pending entry, so aborted answers that never
  // waited are noted as well.
  static void onMessageAborted(SoupServer* server, SoupServerMessage* message, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* path = g_uri_get_path(soup_server_message_get_uri(message));
    self->owner.abortedPaths.emplace_back(path ? path : "/");
    onMessageDone(server, message, data);
  }

  // Copies everything out of the message, so the log entry stays usable after libsoup has let the
  // message go.
  LoopbackRequest record(SoupServerMessage* message, const char* path) {
    LoopbackRequest request;
    request.method = soup_server_message_get_method(message);
    request.path = path ? path : "/";
    GUri* uri = soup_server_message_get_uri(message);
    if (const char* query = g_uri_get_query(uri)) request.query = query;
    request.https = g_strcmp0(g_uri_get_scheme(uri), "https") == 0;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) request.headers.emplace_back(name, value);
    // Looks in the copied headers, so it has to follow the loop that fills them.
    request.host = request.header("Host").value_or("");
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    // Flattening returns a new reference, released below. An empty body may give a null data
    // pointer, which assign must not receive.
    GBytes* bytes = soup_message_body_flatten(body);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (data) request.body.assign(data, size);
    g_bytes_unref(bytes);
    return request;
  }

  void respond(SoupServerMessage* message, const char* path) {
    // Logged before the handler runs, so a handler that asks for requestCount() finds its own
    // request included.
    owner.log.push_back(record(message, path));
    // Refers into the log vector and is read again after the handler returns. A handler must
    // therefore not clear the log or spin the main loop, where another request could make the
    // vector reallocate.
    const LoopbackRequest& request = owner.log.back();
    const auto handler = owner.handlers.find(request.path);
    LoopbackResponse response =
        handler == owner.handlers.end() ? LoopbackResponse::withStatus(404, "not found") : handler->second(request);

    if (response.neverAnswer || response.held || response.delay.count() > 0 || !response.chunks.empty()) {
      // Without the pause libsoup would send the response as soon as this callback returns.
      soup_server_message_pause(message);
      Pending& entry = pending.emplace_back();
      entry.impl = this;
      entry.message = SOUP_SERVER_MESSAGE(g_object_ref(message));
      entry.path = request.path;
      entry.response = std::move(response);
      // These two get no timer. A held answer that also has a delay skips it, because release()
      // calls start() directly.
      if (entry.response.neverAnswer || entry.response.held) return;
      if (entry.response.delay.count() > 0) {
        entry.timer = g_timeout_add(static_cast<guint>(entry.response.delay.count()), &Impl::onDelayOver, &entry);
      } else {
        start(entry);
      }
      return;
    }
    writeHead(message, response);
    soup_server_message_set_response(message, response.contentType.empty() ? nullptr : response.contentType.c_str(),
                                     SOUP_MEMORY_COPY, response.body.data(), response.body.size());
  }

  // Headers are appended, not replaced, so a name listed twice in the response is sent twice.
  static void writeHead(SoupServerMessage* message, const LoopbackResponse& response) {
    soup_server_message_set_status(message, response.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  }

  static gboolean onDelayOver(gpointer data) {
    auto& entry = *static_cast<Pending*>(data);
    // Cleared before start(), which may store the id of the first chunk timer in the same field;
    // clearing it afterwards would lose that id.
    entry.timer = 0;
    entry.impl->start(entry);
    return G_SOURCE_REMOVE;
  }

  // Reached with the message paused, from respond(), onDelayOver() or release(). Status, headers
  // and body must be in place before the unpause, which lets libsoup write them.
  void start(Pending& entry) {
    SoupServerMessage* message = entry.message;
    const LoopbackResponse& response = entry.response;
    writeHead(message, response);
    if (response.chunks.empty()) {
      soup_server_message_set_response(message, response.contentType.empty() ? nullptr : response.contentType.c_str(),
                                       SOUP_MEMORY_COPY, response.body.data(), response.body.size());
      soup_server_message_unpause(message);
      return;
    }
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    if (!response.contentType.empty()) soup_message_headers_set_content_type(headers, response.contentType.c_str(), nullptr);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    sendNextChunk(entry);
  }

  // Appends one chunk per call and arms a timer for the next. With three chunks, the first two
  // calls leave nextChunk at 1 and 2 and set a timer; the third leaves it at 3, sets none and
  // completes the body.
  void sendNextChunk(Pending& entry) {
    SoupMessageBody* body = soup_server_message_get_response_body(entry.message);
    const auto& chunks = entry.response.chunks;
    if (entry.nextChunk < chunks.size()) {
      const std::string& chunk = chunks[entry.nextChunk++];
      soup_message_body_append(body, SOUP_MEMORY_COPY, chunk.data(), chunk.size());
    }
    if (entry.nextChunk < chunks.size()) {
      // An interval of zero or less becomes 1 ms.
      entry.timer = g_timeout_add(static_cast<guint>(std::max<long>(1, entry.response.chunkInterval.count())),
                                  &Impl::onChunkTimer, &entry);
    } else if (!entry.response.neverFinish) {
      // Completing the body sends the final empty chunk. With neverFinish it is left out, and the
      // client goes on waiting for more.
      soup_message_body_complete(body);
    }
    // Needed after every chunk, not just the first: libsoup pauses a chunked response by itself
    // once it has written all the data it was given.
    soup_server_message_unpause(entry.message);
  }

  static gboolean onChunkTimer(gpointer data) {
    auto& entry = *static_cast<Pending*>(data);
    entry.timer = 0;
    entry.impl->sendNextChunk(entry);
    return G_SOURCE_REMOVE;
  }
};

LoopbackServer::LoopbackServer() : impl(std::make_unique<Impl>(*this)) {}

// Defaulted here, where Impl is a complete type, as unique_ptr needs to delete it.
LoopbackServer::~LoopbackServer() = default;

// The lambda returns a copy for each request, so the stored response stays whole however often the
// path is asked for. Registering a path again replaces its earlier handler.
void LoopbackServer::handle(const std::string& path, LoopbackResponse response) {
  handlers[path] = [response = std::move(response)](const LoopbackRequest&) { return response; };
}

void LoopbackServer::handle(const std::string& path, LoopbackHandler handler) { handlers[path] = std::move(handler); }

// Requests already waiting keep their own copy of the response and are still answered.
void LoopbackServer::remove(const std::string& path) { handlers.erase(path); }

void LoopbackServer::release(std::string_view path) {
  for (auto& entry : impl->pending) {
    if (!entry.response.held || entry.path != path) continue;
    // Cleared first so that a second release() of this path does not start the same answer again.
    entry.response.held = false;
    impl->start(entry);
  }
}

std::uint16_t LoopbackServer::port(Scheme scheme) const {
  return scheme == Scheme::https ? impl->httpsPort : impl->httpPort;
}

std::string LoopbackServer::url(std::string_view path, Scheme scheme, std::string_view host) const {
  const bool ipv6 = host.find(':') != std::string_view::npos;
  std::string result = scheme == Scheme::https ? "https://" : "http://";
  result += ipv6 ? "[" + std::string(host) + "]" : std::string(host);
  result += ":" + std::to_string(port(scheme));
  if (path.empty() || path.front() != '/') result += '/';
  result += path;
  return result;
}

// Counts in the log, so clearRequests() also sets this back to zero; abortedCount() has its own
// list and is not affected.
std::size_t LoopbackServer::requestCount(std::string_view path) const {
  return static_cast<std::size_t>(
      std::count_if(log.begin(), log.end(), [&](const LoopbackRequest& request) { return request.path == path; }));
}

std::size_t LoopbackServer::abortedCount(std::string_view path) const {
  return static_cast<std::size_t>(std::count(abortedPaths.begin(), abortedPaths.end(), path));
}

// The first use of any of these three creates the certificate and may throw. The two pointers are
// borrowed from the shared instance, so callers must not unref them.
GTlsCertificate* LoopbackServer::certificate() { return TestCertificate::shared().certificate; }
GTlsDatabase* LoopbackServer::tlsDatabase() { return TestCertificate::shared().database; }
std::string LoopbackServer::certificatePem() { return TestCertificate::shared().pem; }

} // namespace testsupport
