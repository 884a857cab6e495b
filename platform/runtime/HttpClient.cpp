/*
 * Runs HTTP requests as chains of callbacks on the GLib main loop. Sending creates a shared
 * operation, enters it in the client's table and starts its first hop; an answer then either leads
 * to another hop or is read piece by piece until its end or a limit. Success, failure, time-out
 * and cancellation all meet in one finishing step, which stops the timers, leaves the table and
 * calls the completion. Pending I/O holds a reference to its operation, so a late callback finds
 * it alive and gives up once it is marked finished. Destroying the client finishes what still runs
 * without calling completions.
 */
#include "runtime/HttpClient.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <map>

#include "foundation/AsciiText.h"
#include "runtime/CallbackGuard.h"
#include "runtime/GLibOwnership.h"
#include "runtime/HttpRedirect.h"

namespace runtime {

std::string_view toRaw(HttpError error) {
  switch (error) {
  case HttpError::invalidURL: return "invalidURL";
  case HttpError::cannotConnect: return "cannotConnect";
  case HttpError::timedOut: return "timedOut";
  case HttpError::tlsFailure: return "tlsFailure";
  case HttpError::tooManyRedirects: return "tooManyRedirects";
  case HttpError::invalidRedirect: return "invalidRedirect";
  case HttpError::redirectRefused: return "redirectRefused";
  case HttpError::tooLarge: return "tooLarge";
  case HttpError::cancelled: return "cancelled";
  case HttpError::transferFailed: return "transferFailed";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so the compiler
  // can warn when a new error is left out.
  return "transferFailed";
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (foundation::equalsIgnoringAsciiCase(key, name)) return value;
  }
  return std::nullopt;
}

namespace {

constexpr gsize readChunkBytes = 64 * 1024;

// Needs a non-null error, since the domain is read directly. Cancellation and time-out are tested
// first because they share the G_IO_ERROR domain with the connection failures below; an I/O code
// not listed there ends as transferFailed.
HttpError mapError(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return HttpError::cancelled;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return HttpError::timedOut;
  if (error->domain == G_TLS_ERROR) return HttpError::tlsFailure;
  if (error->domain == G_RESOLVER_ERROR) return HttpError::cannotConnect;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_PROXY_NOT_ALLOWED:
    case G_IO_ERROR_PROXY_NEED_AUTH:
    case G_IO_ERROR_PROXY_AUTH_FAILED: return HttpError::cannotConnect;
    default: break;
    }
  }
  return HttpError::transferFailed;
}

} // namespace

struct HttpClient::Impl {
  GObjectRef<SoupSession> session;
  // Owns the operations between callbacks. An entry goes in before the operation starts and comes
  // out in finish, just before the completion runs.
  std::map<std::uint64_t, std::shared_ptr<Operation>> running;
  std::uint64_t nextID = 1;

  explicit Impl(const Options& options) {
    session = GObjectRef<SoupSession>::adopt(
        options.sendsUserAgent ? soup_session_new_with_options("user-agent", options.userAgent.c_str(), nullptr)
                               : soup_session_new());
    if (options.tlsDatabase) soup_session_set_tls_database(session.get(), options.tlsDatabase);
  }
  ~Impl();
};

// One request with all its hops. It must be owned by a shared_ptr, because hold and finish call
// shared_from_this.
struct HttpClient::Operation : std::enable_shared_from_this<Operation> {
  Impl* client = nullptr; // null once the client is gone
  std::uint64_t id = 0;
  // A reference of its own, so the session stays valid for this operation even after the client
  // has let go of it.
  GObjectRef<SoupSession> session;
  HttpRequest request;
  Completion completion;
  GObjectRef<GCancellable> cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  unsigned long callerHandler = 0;
  guint timer = 0;
  guint idleTimer = 0;
  guint connectTimer = 0;
  gulong connectedHandler = 0;
  // Set once by finish. Code that resumes after I/O, or after a request callback that may have
  // destroyed the client, checks it before going on.
  bool finished = false;

  std::string currentURL;
  std::string method;
  bool sendsBody = true;
  GObjectRef<SoupMessage> message;
  GObjectRef<GInputStream> stream;
  HttpResponse response;
  std::uint64_t received = 0;

  using Holder = std::shared_ptr<Operation>;
  // Puts a strong reference on the heap to travel as a C callback's user data. Each one must be
  // taken back exactly once, through release or a destroy notify; otherwise the operation leaks or
  // is freed twice.
  gpointer hold() { return new Holder(shared_from_this()); }
  static Holder release(gpointer data) {
    auto* holder = static_cast<Holder*>(data);
    Holder op = std::move(*holder);
    delete holder;
    return op;
  }

  void start() {
    method = request.method.empty() ? "GET" : request.method;
    currentURL = request.url;
    // Started once here and not renewed by later hops, so redirects share the one allowance.
    if (request.timeout.count() > 0) startLimit<&Operation::timer>(request.timeout);
    restartIdleTimer();
    // The caller's token stops the libsoup calls; their callbacks report it.
    // The hand-over goes through the main loop: the token may be cancelled on
    // another thread, and a completion run inside the token's own handler
    // could not disconnect from it.
    GCancellable* own = cancellable.get();
    callerHandler = request.cancellable.onCancelled([own] {
      // Default priority puts the cancellation level with the I/O callbacks; the usual idle
      // priority would let a busy transfer delay it. The source holds its own reference to the
      // cancellable, which therefore outlives the operation if need be.
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            g_cancellable_cancel(G_CANCELLABLE(data));
            return G_SOURCE_REMOVE;
          },
          g_object_ref(own), g_object_unref);
    });
    sendHop();
  }

  // A limit that ends the request with timedOut; its source stays in `slot` until it fires or is removed.
  template <guint Operation::*slot>
  void startLimit(std::chrono::milliseconds limit) {
    // Removing the earlier source makes this a restart: the limit counts again from now.
    if (this->*slot) g_source_remove(this->*slot);
    this->*slot = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()),
        [](gpointer data) -> gboolean {
          auto* op = static_cast<Operation*>(data);
          // Cleared before finish, which would otherwise remove the source that is running at this
          // moment. Returning G_SOURCE_REMOVE takes it away instead.
          op->*slot = 0;
          op->finish(std::unexpected(HttpError::timedOut));
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }

  void restartIdleTimer() {
    if (request.idleTimeout.count() > 0) startLimit<&Operation::idleTimer>(request.idleTimeout);
  }

  // Runs until the hop's request headers are written, which needs a connection.
  void startConnectTimer() {
    // Called once per hop, after the new message exists, because the signal is connected to that
    // message.
    stopConnectTimer();
    if (request.connectTimeout.count() <= 0) return;
    startLimit<&Operation::connectTimer>(request.connectTimeout);
    connectedHandler = g_signal_connect_swapped(message.get(), "wrote-headers",
                                                G_CALLBACK(+[](Operation* op) { op->stopConnectTimer(); }), this);
  }

  void stopConnectTimer() {
    if (connectTimer) g_source_remove(connectTimer);
    connectTimer = 0;
    // The handler id belongs to the current message, so this has to run before sendHop puts
    // another in its place.
    if (connectedHandler && message) g_signal_handler_disconnect(message.get(), connectedHandler);
    connectedHandler = 0;
  }

  void sendHop() {
    stopConnectTimer();
    GUri* uri = parseWebURL(currentURL);
    if (!uri) {
      finishLater(HttpError::invalidURL);
      return;
    }
    message = GObjectRef<SoupMessage>::adopt(soup_message_new_from_uri(method.c_str(), uri));
    g_uri_unref(uri);
    // libsoup hands 3xx answers back instead of following them, which lets followRedirect count
    // and check each hop.
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
    for (const auto& [name, value] : request.headers)
      soup_message_headers_replace(headers, name.c_str(), value.c_str());
    // Set after the request's own headers, so for the same name the value made for this address
    // wins.
    if (request.hopHeaders) {
      for (const auto& [name, value] : request.hopHeaders(currentURL)) {
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
      }
    }
    if (sendsBody && !request.body.empty()) {
      // The bytes are copied and the request keeps its body, as a later hop may have to send it
      // again.
      const auto bytes = GObjectRef<GBytes>::adopt(g_bytes_new(request.body.data(), request.body.size()));
      soup_message_set_request_body_from_bytes(
          message.get(), request.contentType.empty() ? "application/octet-stream" : request.contentType.c_str(),
          bytes.get());
    }
    startConnectTimer();
    soup_session_send_async(session.get(), message.get(), G_PRIORITY_DEFAULT, cancellable.get(), &Operation::onSent,
                            hold());
  }

  // Errors found before any I/O still arrive through the main loop.
  void finishLater(HttpError error) {
    // Calling finish directly would run the completion inside send, before the caller has its
    // control back.
    pendingError = error;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* holder = static_cast<Holder*>(data);
          (*holder)->finish(std::unexpected((*holder)->pendingError));
          return G_SOURCE_REMOVE;
        },
        hold(), [](gpointer data) { delete static_cast<Holder*>(data); });
  }
  HttpError pendingError = HttpError::transferFailed;

  static void onSent(GObject* source, GAsyncResult* result, gpointer data) {
    Holder op = release(data);
    GLibError error;
    auto stream = GObjectRef<GInputStream>::adopt(soup_session_send_finish(SOUP_SESSION(source), result, error.out()));
    // The result is collected before this test even for a finished operation, so that the stream
    // or error is released.
    if (op->finished) return;
    op->stopConnectTimer();
    if (!stream) {
      op->finish(std::unexpected(mapError(error.get())));
      return;
    }
    op->stream = std::move(stream);
    op->restartIdleTimer();
    op->answered();
  }

  void answered() {
    const unsigned status = soup_message_get_status(message.get());
    SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
    // With followRedirects off, a redirect is delivered like any other answer, with its status and
    // Location header.
    if (request.followRedirects && isHttpRedirectStatus(status)) {
      followRedirect(status, soup_message_headers_get_one(headers, "Location"));
      return;
    }
    response.status = status;
    response.url = currentURL;
    response.headers.clear();
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) response.headers.emplace_back(name, value);

    const goffset declared = soup_message_headers_get_content_length(headers);
    // Refuses an oversized body before reading any of it. Bodies without a declared length are
    // caught by the running count in onRead.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(declared) > request.maxBodyBytes) {
      finish(std::unexpected(HttpError::tooLarge));
      return;
    }
    if (request.onHead) {
      callFromC("HTTP head", [&] { request.onHead(response); });
      if (finished) return;
    }
    readMore();
  }

  void followRedirect(unsigned status, const char* location) {
    closeStream();
    auto hop = httpRedirectHop(currentURL, location);
    if (!hop) {
      finish(std::unexpected(HttpError::invalidRedirect));
      return;
    }
    std::string next = std::move(hop->url);

    // The count is kept in the response, so the final answer reports it. With maxRedirects 5 the
    // sixth redirect makes it 6 and fails; with 0 the first one does.
    if (++response.redirectCount > request.maxRedirects) {
      finish(std::unexpected(HttpError::tooManyRedirects));
      return;
    }
    if (request.allowRedirect) {
      const bool allowed = request.allowRedirect(currentURL, next);
      if (finished) return;
      if (!allowed) {
        finish(std::unexpected(HttpError::redirectRefused));
        return;
      }
    }
    // As browsers do: 303, and 301/302 after a POST, continue as GET without a body.
    if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
      method = "GET";
      sendsBody = false;
    }
    if (!hop->keepsCredentials) {
      // Erased from the request itself, so these headers stay away on later hops too, even if one
      // leads back to the first host. hopHeaders may still supply values for the new address.
      std::erase_if(request.headers, [](const auto& header) {
        return g_ascii_strcasecmp(header.first.c_str(), "Authorization") == 0 ||
               g_ascii_strcasecmp(header.first.c_str(), "Cookie") == 0;
      });
    }
    currentURL = next;
    sendHop();
  }

  void readMore() {
    // Never much past the cap: a byte or two is enough to know the body is too
    // large. Not a single byte: libsoup's chunked reader stalls on one-byte reads.
    const std::uint64_t left = request.maxBodyBytes - std::min(received, request.maxBodyBytes);
    // With a cap of 100000 and 65536 received, 34464 are left and 34465 are asked for, so one byte
    // over the cap can show up. At exactly the cap nothing is left and 2 are asked for: an empty
    // read then means the body just fits.
    const gsize wanted =
        left >= readChunkBytes ? readChunkBytes : static_cast<gsize>(std::max<std::uint64_t>(left + 1, 2));
    g_input_stream_read_bytes_async(stream.get(), wanted, G_PRIORITY_DEFAULT, cancellable.get(), &Operation::onRead,
                                    hold());
  }

  static void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    Holder op = release(data);
    GLibError error;
    const auto bytes =
        GObjectRef<GBytes>::adopt(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, error.out()));
    if (op->finished) return;
    if (!bytes) {
      op->finish(std::unexpected(mapError(error.get())));
      return;
    }
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    // An empty read is the end of the stream, hence success.
    if (size == 0) {
      op->finish(std::move(op->response));
      return;
    }
    op->restartIdleTimer();
    op->received += size;
    // Checked before the piece is passed on, so neither onChunk nor the stored body gets the piece
    // that crosses the cap. Streamed bodies count as well.
    if (op->received > op->request.maxBodyBytes) {
      op->finish(std::unexpected(HttpError::tooLarge));
      return;
    }
    bool more = true;
    if (op->request.onChunk) {
      // A reader that threw wants no more.
      if (!callFromC("HTTP body piece", [&] { more = op->request.onChunk(std::string_view(chunk, size)); }))
        more = false;
    } else {
      op->response.body.append(chunk, size);
    }
    if (op->finished) return;
    if (!more) {
      op->finish(std::move(op->response));
      return;
    }
    op->readMore();
  }

  void closeStream() {
    if (!stream) return;
    // Closing early drops the connection instead of draining an unwanted body.
    g_input_stream_close_async(stream.get(), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
    // The asynchronous close keeps its own reference to the stream, so ours can go at once.
    stream.reset();
  }

  void finish(HttpResult result) {
    if (finished) return;
    // Set before anything else, so that a callback set off by the steps below cannot finish the
    // request a second time.
    finished = true;
    if (timer) g_source_remove(timer);
    timer = 0;
    if (idleTimer) g_source_remove(idleTimer);
    idleTimer = 0;
    stopConnectTimer();
    request.cancellable.disconnect(callerHandler);
    callerHandler = 0;
    // Stops I/O still under way. Its callback arrives later, sees finished and only drops its
    // reference.
    g_cancellable_cancel(cancellable.get());
    closeStream();
    // Erasing the table entry may drop the last other reference; this one keeps the operation
    // alive to the end of the function.
    Holder self = shared_from_this();
    Completion done = std::move(completion);
    completion = nullptr;
    // Leaving the table comes before the completion, which may then destroy the client or send
    // another request, and no longer finds this one in runningCount.
    if (client) {
      client->running.erase(id);
      client = nullptr;
    }
    if (done) callFromC("HTTP completion", [&] { done(std::move(result)); });
  }
};

HttpClient::Impl::~Impl() {
  // Moved out so the loop owns the operations itself. With client cleared, finish skips its erase,
  // and with completion cleared it has nothing to call.
  auto operations = std::move(running);
  for (auto& [id, op] : operations) {
    // The request's own callbacks stay in place: one of them may be running
    // (and destroying this client) right now. `finished` keeps them from being called again.
    op->client = nullptr;
    op->completion = nullptr;
    op->finish(std::unexpected(HttpError::cancelled));
  }
  soup_session_abort(session.get());
}

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : impl(std::make_unique<Impl>(options)) {}

// Defined here because the unique_ptr needs the complete Impl to delete it.
HttpClient::~HttpClient() = default;

void HttpClient::send(HttpRequest request, Completion completion) {
  auto op = std::make_shared<Operation>();
  op->client = impl.get();
  op->id = impl->nextID++;
  op->session = impl->session;
  op->request = std::move(request);
  op->completion = std::move(completion);
  // Entered before start, so the table owns the operation once this function's own reference is
  // gone.
  impl->running.emplace(op->id, op);
  op->start();
}

void HttpClient::get(std::string url, Completion completion) {
  HttpRequest request;
  request.url = std::move(url);
  send(std::move(request), std::move(completion));
}

void HttpClient::post(std::string url, std::string body, std::string contentType, Completion completion) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.body = std::move(body);
  request.contentType = std::move(contentType);
  send(std::move(request), std::move(completion));
}

std::size_t HttpClient::runningCount() const { return impl->running.size(); }

} // namespace runtime
