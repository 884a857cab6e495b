#include "reader/transfer/ReaderWifiHTTPServer.h"

#include <gio/gio.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "reader/transfer/ReaderWifiHTTPResponse.h"
#include "reader/transfer/ReaderWifiRequest.h"
#include "reader/transfer/ReaderWifiTransferPage.h"
#include "runtime/CallbackGuard.h"
#include "runtime/GLibOwnership.h"

namespace {

constexpr std::size_t receiveChunkBytes = 65'536;
constexpr std::size_t tokenBytes = 16;
constexpr std::string_view loopbackAddress = "127.0.0.1";
// The sheet hears of an arriving upload at most once per this many bytes.
constexpr std::size_t activityStepBytes = 262'144;
// Where the first part's headers must lie for the sheet to name the file before it is in.
constexpr std::size_t fileNameSearchBytes = 8'192;
constexpr std::string_view continueAnswer = "HTTP/1.1 100 Continue\r\n\r\n";

std::string randomToken() {
  std::array<std::uint8_t, tokenBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const auto got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string token;
  for (const auto byte : bytes) token += fmt::format("{:02x}", byte);
  return token;
}

ReaderWifiUploadActivity arrivalOf(std::uint64_t upload, std::uint64_t totalBytes) {
  ReaderWifiUploadActivity activity;
  activity.upload = upload;
  activity.totalBytes = totalBytes;
  return activity;
}

std::string messageOf(const runtime::GLibError& error) { return error ? std::string(error.message()) : "unknown"; }

} // namespace

// Everything below runs on the server's thread, except start, stop, post and
// the members they name.
struct ReaderWifiHTTPServer::Core : std::enable_shared_from_this<ReaderWifiHTTPServer::Core> {
  // naming: an upload refused for its announced length, read only up to its first part's headers.
  enum class Phase { reading, naming, awaitingOwner, answering, draining };

  struct Connection {
    std::uint64_t id = 0;
    runtime::GObjectRef<GSocketConnection> stream;
    runtime::GObjectRef<GCancellable> cancellable;
    GSource* timer = nullptr;    // silence, then the drain
    GSource* deadline = nullptr; // the whole head, then the whole request
    Phase phase = Phase::reading;
    std::optional<ReaderWifiRequestReader> reader;
    bool stranger = true;                             // has not shown the token yet
    bool admitted = false;                            // served: holds one of the places for connections with the token
    bool parked = false;                              // showed the token while every place was taken: waits, unread
    std::optional<ReaderWifiRequest> request;         // a whole request that came before its place
    std::string pageLanguage = "en";                  // the visiting browser's, from Accept-Language
    std::optional<ReaderWifiUploadActivity> activity; // an upload to the page the owner hears of
    std::string refusedBodyStart;                     // naming: the body's first bytes, at most fileNameSearchBytes
  };

  // One asynchronous operation on a connection; the buffer lives as long as the operation.
  struct Operation {
    Core* core;
    std::uint64_t id;
    std::shared_ptr<std::vector<char>> buffer;
    std::string bytes;
  };

  Settings settings;
  StatusHandler statusChanged;
  UploadHandler uploadReceived;
  ActivityHandler activityChanged;
  std::string token = randomToken();
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  std::thread thread;
  std::atomic<bool> stopRequested = false;
  // Server thread only:
  runtime::GObjectRef<GSocketService> service;
  bool accepting = true;
  std::map<std::uint64_t, Connection> connections;
  std::uint64_t nextID = 1;
  std::size_t outstanding = 0;

  ~Core() {
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  void run() {
    g_main_context_push_thread_default(context);
    if (!stopRequested && listen()) g_main_loop_run(loop);
    shutdown();
    g_main_context_pop_thread_default(context);
  }

  // Runs the callable on the server's thread, never in the caller's; nothing
  // runs once the server has stopped.
  void post(std::function<void()> callable) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          runtime::callFromC("Wi-Fi transfer", *static_cast<std::function<void()>*>(data));
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(callable)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, context);
    g_source_unref(source);
  }

  bool listen() {
    const auto address = settings.address ? settings.address() : std::nullopt;
    if (!address) {
      statusChanged(std::unexpected(ReaderWifiServerFailure{ReaderWifiServerFailure::Reason::noAddress, {}}));
      return false;
    }
    service = runtime::GObjectRef<GSocketService>::adopt(g_socket_service_new());
    g_signal_connect(service.get(), "incoming",
                     G_CALLBACK(+[](GSocketService*, GSocketConnection* stream, GObject*, gpointer self) -> gboolean {
                       runtime::callFromC("Wi-Fi transfer connection",
                                          [&] { static_cast<Core*>(self)->accept(stream); });
                       return TRUE;
                     }),
                     this);
    runtime::GLibError error;
    const auto port = bind(*address, 0, error.out());
    if (!port) {
      const std::string message = messageOf(error);
      statusChanged(std::unexpected(ReaderWifiServerFailure{ReaderWifiServerFailure::Reason::listenFailed, message}));
      return false;
    }
    // A browser on this computer reaches the page too; other networks do not.
    if (*address != loopbackAddress && !bind(std::string(loopbackAddress), *port, error.out()))
      g_warning("Wi-Fi transfer: no loopback listener: %s", messageOf(error).c_str());
    statusChanged(fmt::format("http://{}:{}/{}/", *address, *port, token));
    return true;
  }

  std::optional<std::uint16_t> bind(const std::string& address, std::uint16_t port, GError** error) {
    const auto inet = runtime::GObjectRef<GInetAddress>::adopt(g_inet_address_new_from_string(address.c_str()));
    if (!inet) {
      g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "not an IPv4 address: %s", address.c_str());
      return std::nullopt;
    }
    const auto wanted = runtime::GObjectRef<GSocketAddress>::adopt(g_inet_socket_address_new(inet.get(), port));
    GSocketAddress* given = nullptr;
    const bool bound =
        g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), wanted.get(), G_SOCKET_TYPE_STREAM,
                                      G_SOCKET_PROTOCOL_TCP, nullptr, &given, error);
    if (!bound) return std::nullopt;
    const auto effective = runtime::GObjectRef<GSocketAddress>::adopt(given);
    return g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective.get()));
  }

  void shutdown() {
    if (service) {
      g_socket_service_stop(service.get());
      g_socket_listener_close(G_SOCKET_LISTENER(service.get()));
    }
    while (!connections.empty()) close(connections.begin()->first);
    // Cancelled operations still report; their data goes with them.
    while (outstanding > 0) g_main_context_iteration(context, TRUE);
    while (g_main_context_pending(context)) g_main_context_iteration(context, FALSE);
    service.reset();
  }

  Connection* find(std::uint64_t id) {
    const auto found = connections.find(id);
    return found == connections.end() ? nullptr : &found->second;
  }

  void accept(GSocketConnection* stream) {
    // A newcomer may be the one with the token: the stranger waiting longest gives way.
    const auto limit = std::max<std::size_t>(settings.limits.maximumStrangers, 1);
    if (strangerCount() >= limit) {
      for (const auto& [id, connection] : connections) {
        if (!connection.stranger) continue;
        close(id);
        break;
      }
    }
    Connection connection;
    connection.id = nextID++;
    connection.stream = runtime::GObjectRef<GSocketConnection>::retain(stream);
    connection.cancellable = runtime::GObjectRef<GCancellable>::adopt(g_cancellable_new());
    connection.reader.emplace(settings.limits.maximumRequestBytes, settings.limits.maximumHeadBytes);
    const auto id = connection.id;
    connections.emplace(id, std::move(connection));
    updateAccepting();
    armTimer(id, &Connection::timer, settings.limits.silence);
    armTimer(id, &Connection::deadline, settings.limits.headTime);
    receive(id);
  }

  std::size_t countOf(bool Connection::*flag) const {
    return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(),
                                                  [flag](const auto& entry) { return entry.second.*flag; }));
  }
  std::size_t strangerCount() const { return countOf(&Connection::stranger); }

  // Accepting pauses while the connections that showed the token fill their
  // places; strangers make room for one another instead. GIO loses a
  // connection it is accepting when the service stops meanwhile, so stopping
  // happens only here, in the handler of an accepted one.
  void updateAccepting() {
    if (!service) return;
    const bool full = connections.size() - strangerCount() >= settings.limits.maximumConnections;
    if (full && accepting) {
      g_socket_service_stop(service.get());
      accepting = false;
    } else if (!full && !accepting) {
      g_socket_service_start(service.get());
      accepting = true;
    }
  }

  void close(std::uint64_t id) {
    auto* connection = find(id);
    if (!connection) return;
    g_cancellable_cancel(connection->cancellable.get());
    disarmTimer(*connection, &Connection::timer);
    disarmTimer(*connection, &Connection::deadline);
    g_io_stream_close(G_IO_STREAM(connection->stream.get()), nullptr, nullptr);
    if (connection->activity) report(*connection, ReaderWifiUploadActivity::Kind::ended);
    const bool heldAPlace = connection->admitted;
    connections.erase(id);
    if (!accepting && service && connections.size() - strangerCount() < settings.limits.maximumConnections) {
      g_socket_service_start(service.get());
      accepting = true;
    }
    if (!heldAPlace || stopRequested) return;
    for (auto& [waiting, parked] : connections) {
      if (!parked.parked) continue;
      proceed(waiting);
      break;
    }
  }

  void disarmTimer(Connection& connection, GSource* Connection::*slot) {
    GSource*& timer = connection.*slot;
    if (!timer) return;
    g_source_destroy(timer);
    g_source_unref(timer);
    timer = nullptr;
  }

  struct Expiry {
    Core* core;
    std::uint64_t id;
    GSource* Connection::*slot;
  };

  // The connection closes when the time passes before the next arming of the same timer.
  void armTimer(std::uint64_t id, GSource* Connection::*slot, std::chrono::milliseconds after) {
    auto* connection = find(id);
    if (!connection) return;
    disarmTimer(*connection, slot);
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(after.count(), 0, G_MAXUINT);
    GSource* timer = g_timeout_source_new(static_cast<guint>(milliseconds));
    connection->*slot = timer;
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
          const auto* expiry = static_cast<Expiry*>(data);
          if (auto* expired = expiry->core->find(expiry->id)) {
            // The source is running: destroying it here is allowed, unref it after.
            GSource* running = std::exchange(expired->*(expiry->slot), nullptr);
            // An upload that did not name its file in time is refused without its name.
            if (expired->phase == Phase::naming)
              expiry->core->refuseUnread(expiry->id);
            else
              expiry->core->close(expiry->id);
            g_source_unref(running);
          }
          return G_SOURCE_REMOVE;
        },
        new Expiry{this, id, slot}, [](gpointer data) { delete static_cast<Expiry*>(data); });
    g_source_attach(timer, context);
  }

  void receive(std::uint64_t id) {
    auto* connection = find(id);
    if (!connection) return;
    auto* operation = new Operation{this, id, std::make_shared<std::vector<char>>(receiveChunkBytes), {}};
    ++outstanding;
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(connection->stream.get())),
                              operation->buffer->data(), operation->buffer->size(), G_PRIORITY_DEFAULT,
                              connection->cancellable.get(), &Core::received, operation);
  }

  static void received(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Operation> operation(static_cast<Operation*>(data));
    Core& core = *operation->core;
    --core.outstanding;
    runtime::GLibError error;
    const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, error.out());
    const bool failed = count < 0;
    if (failed) g_debug("Wi-Fi transfer: receive failed: %s", messageOf(error).c_str());
    auto* connection = core.find(operation->id);
    if (!connection) return;
    if (connection->phase == Phase::draining) {
      if (count > 0)
        core.receive(operation->id);
      else
        core.close(operation->id);
      return;
    }
    if (connection->phase == Phase::naming) {
      core.readForName(operation->id, {operation->buffer->data(), static_cast<std::size_t>(std::max<gssize>(count, 0))},
                       count <= 0);
      return;
    }
    if (connection->phase != Phase::reading) return;
    core.armTimer(operation->id, &Connection::timer, core.settings.limits.silence);
    auto outcome = count > 0 ? connection->reader->append({operation->buffer->data(), static_cast<std::size_t>(count)})
                             : connection->reader->finish();
    if (std::holds_alternative<ReaderWifiRequestReader::NeedMore>(outcome)) {
      // The head alone decides whether the body is read at all.
      if (!connection->admitted && connection->reader->arrivedHead()) {
        core.proceed(operation->id);
      } else {
        core.reportProgress(*connection);
        core.receive(operation->id);
      }
      return;
    }
    // What went wrong before a whole request came is told in the language of its head, or the app's.
    if (const auto* problem = std::get_if<ReaderWifiImportError>(&outcome)) {
      if (const auto* head = connection->reader->parsedHead()) {
        connection->pageLanguage = readerwifihttp::pageLanguage(readerWifiHeader(head->headers, "accept-language"));
        // The owner hears only of uploads to its page.
        if (head->method == "POST" && core.isPagePath(head->path)) {
          connection->activity = arrivalOf(connection->id, head->contentLength);
          if (*problem == ReaderWifiImportError::requestTooLarge && core.isFromPage(head->headers)) {
            core.startNaming(operation->id, *head);
            return;
          }
          core.refuse(*connection, localizationKey(*problem));
        }
      } else {
        connection->pageLanguage = core.settings.languageTag;
      }
      core.answerError(operation->id, readerWifiMessageIn(connection->pageLanguage, localizationKey(*problem)));
      return;
    }
    auto request = std::get<ReaderWifiRequest>(std::move(outcome));
    if (connection->admitted) {
      core.upload(operation->id, std::move(request));
      return;
    }
    connection->request = std::move(request);
    core.proceed(operation->id);
  }

  bool isPagePath(std::string_view path) const {
    const std::string root = "/" + token + "/";
    return path == root || path == "/" + token;
  }

  // No Origin (a program such as curl), or the page's own.
  static bool isFromPage(const ReaderWifiHeaders& headers) {
    const auto origin = readerWifiHeader(headers, "origin");
    return origin.empty() || origin == "http://" + std::string(readerWifiHeader(headers, "host"));
  }

  // An upload refused for the length its head announced: the sheet names the
  // file, so the body is read up to its first part's headers and no further
  // (a client that waits to be asked is asked for it), then refused.
  void startNaming(std::uint64_t id, const ReaderWifiRequestHead& head) {
    auto* connection = find(id);
    if (!connection) return;
    connection->phase = Phase::naming;
    const auto arrived = connection->reader->refusedBodyStart();
    if (namingEnds(*connection, arrived)) {
      refuseUnread(id);
      return;
    }
    armTimer(id, &Connection::deadline, settings.limits.naming);
    if (arrived.empty() &&
        foundation::equalsIgnoringAsciiCase(readerWifiHeader(head.headers, "expect"), "100-continue"))
      askForBody(id);
    else
      receive(id);
  }

  // Takes the bytes in; whether the file's name is known or can no longer come.
  bool namingEnds(Connection& connection, std::string_view bytes) {
    const auto room = fileNameSearchBytes - std::min(connection.refusedBodyStart.size(), fileNameSearchBytes);
    connection.refusedBodyStart.append(bytes.substr(0, room));
    if (auto name = readerWifiArrivingFileName(connection.refusedBodyStart)) {
      connection.activity->fileName = std::move(*name);
      return true;
    }
    return connection.refusedBodyStart.size() >= fileNameSearchBytes;
  }

  void readForName(std::uint64_t id, std::string_view bytes, bool ended) {
    auto* connection = find(id);
    if (!connection) return;
    if (namingEnds(*connection, bytes) || ended)
      refuseUnread(id);
    else
      receive(id);
  }

  void refuseUnread(std::uint64_t id) {
    auto* connection = find(id);
    if (!connection) return;
    const auto key = localizationKey(ReaderWifiImportError::requestTooLarge);
    refuse(*connection, key);
    answerError(id, readerWifiMessageIn(connection->pageLanguage, key));
  }

  void report(Connection& connection, ReaderWifiUploadActivity::Kind kind) {
    if (!connection.activity) return;
    auto activity = *connection.activity;
    activity.kind = kind;
    if (kind != ReaderWifiUploadActivity::Kind::arriving) connection.activity.reset();
    if (activityChanged) activityChanged(std::move(activity));
  }

  void refuse(Connection& connection, std::string_view key) {
    if (!connection.activity) return;
    connection.activity->refusalKey = std::string(key);
    report(connection, ReaderWifiUploadActivity::Kind::refused);
  }

  // An upload's body coming in: its bytes so far, its name once its part's headers are in.
  void reportProgress(Connection& connection) {
    if (!connection.activity || connection.phase != Phase::reading) return;
    auto& activity = *connection.activity;
    const auto received = static_cast<std::uint64_t>(connection.reader->bufferedBytes());
    bool named = false;
    if (activity.fileName.empty()) {
      if (auto name = readerWifiArrivingFileName(connection.reader->bodyPrefix(fileNameSearchBytes))) {
        activity.fileName = std::move(*name);
        named = true;
      }
    }
    if (!named && received < activity.receivedBytes + activityStepBytes) return;
    activity.receivedBytes = std::min(received, activity.totalBytes);
    report(connection, ReaderWifiUploadActivity::Kind::arriving);
  }

  // A connection whose head is in: refused at once without the token, parked
  // while every place is taken, else served; only an upload to the page's own
  // address is read any further.
  void proceed(std::uint64_t id) {
    auto* connection = find(id);
    if (!connection) return;
    const auto* head = connection->reader->arrivedHead();
    if (!connection->request && !head) return;
    const auto& method = connection->request ? connection->request->method : head->method;
    const auto& path = connection->request ? connection->request->path : head->path;
    const auto& headers = connection->request ? connection->request->headers : head->headers;
    const auto contentLength = connection->request ? connection->request->body.size() : head->contentLength;
    connection->pageLanguage = readerwifihttp::pageLanguage(readerWifiHeader(headers, "accept-language"));
    const std::string root = "/" + token + "/";
    const bool isRoot = isPagePath(path);
    if (connection->stranger) {
      if ((!isRoot && !path.starts_with(root)) || !isFromPage(headers)) {
        answer(id, readerwifihttp::forbidden, std::string(readerwifihttp::forbiddenPage));
        return;
      }
      connection->stranger = false;
    }
    if (countOf(&Connection::admitted) >= settings.limits.maximumConnections) {
      // It waits for a place without a clock: it did nothing wrong.
      connection->parked = true;
      disarmTimer(*connection, &Connection::timer);
      disarmTimer(*connection, &Connection::deadline);
      return;
    }
    connection->parked = false;
    connection->admitted = true;
    if (!isRoot) {
      answer(id, readerwifihttp::notFound, std::string(readerwifihttp::notFoundPage));
      return;
    }
    if (method == "GET") {
      answer(id, readerwifihttp::ok, readerwifipage::html(connection->pageLanguage, std::nullopt, settings.target));
      return;
    }
    if (method != "POST") {
      answer(id, readerwifihttp::methodNotAllowed, std::string(readerwifihttp::notFoundPage));
      return;
    }
    if (connection->request) {
      auto request = std::move(*connection->request);
      connection->request.reset();
      upload(id, std::move(request));
      return;
    }
    connection->reader->expectBody();
    connection->activity = arrivalOf(id, contentLength);
    report(*connection, ReaderWifiUploadActivity::Kind::arriving);
    // However slowly it may come, the body has a time of its own, scaled to its length.
    const auto slowest = std::max<std::size_t>(settings.limits.slowestBytesPerSecond, 1);
    const auto allowed =
        std::chrono::duration_cast<std::chrono::milliseconds>(settings.limits.requestTime) +
        std::chrono::milliseconds(contentLength / slowest * 1000 + contentLength % slowest * 1000 / slowest);
    armTimer(id, &Connection::timer, settings.limits.silence);
    armTimer(id, &Connection::deadline, allowed);
    receive(id);
  }

  void upload(std::uint64_t id, ReaderWifiRequest request) {
    auto* connection = find(id);
    if (!connection) return;
    if (!connection->activity) connection->activity = arrivalOf(id, request.body.size());
    connection->activity->receivedBytes = request.body.size();
    auto upload = parseReaderWifiMultipartUpload(std::move(request), settings.target);
    if (!upload) {
      refuse(*connection, localizationKey(upload.error()));
      answerError(id, readerWifiMessageIn(connection->pageLanguage, localizationKey(upload.error())));
      return;
    }
    connection->activity->fileName = upload->fileName;
    report(*connection, ReaderWifiUploadActivity::Kind::arriving);
    connection->phase = Phase::awaitingOwner;
    // The owner may take as long as it needs.
    disarmTimer(*connection, &Connection::timer);
    disarmTimer(*connection, &Connection::deadline);
    uploadReceived(std::move(*upload), completion(id));
  }

  UploadCompletion completion(std::uint64_t id);

  void finishUpload(std::uint64_t id, const std::expected<std::string, std::string>& result) {
    auto* connection = find(id);
    if (!connection || connection->phase != Phase::awaitingOwner) return;
    if (!result) {
      refuse(*connection, result.error());
      answerError(id, readerWifiMessageIn(connection->pageLanguage, result.error()));
      return;
    }
    report(*connection, ReaderWifiUploadActivity::Kind::ended);
    const std::string message = AppLanguage::localizedIn(connection->pageLanguage, "wifiPage.imported", *result);
    answer(
        id, readerwifihttp::ok,
        readerwifipage::html(connection->pageLanguage, ReaderWifiTransferPageNotice{message, false}, settings.target));
  }

  void answerError(std::uint64_t id, const std::string& message) {
    auto* connection = find(id);
    if (!connection) return;
    answer(
        id, readerwifihttp::badRequest,
        readerwifipage::html(connection->pageLanguage, ReaderWifiTransferPageNotice{message, true}, settings.target));
  }

  // "100 Continue", then the body is read: the answer is written only once this write is done.
  void askForBody(std::uint64_t id) {
    auto* connection = find(id);
    if (!connection) return;
    auto* operation = new Operation{this, id, nullptr, std::string(continueAnswer)};
    ++outstanding;
    g_output_stream_write_all_async(
        g_io_stream_get_output_stream(G_IO_STREAM(connection->stream.get())), operation->bytes.data(),
        operation->bytes.size(), G_PRIORITY_DEFAULT, connection->cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Operation> sent(static_cast<Operation*>(data));
          Core& core = *sent->core;
          --core.outstanding;
          runtime::GLibError error;
          if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, error.out())) {
            g_debug("Wi-Fi transfer: no continue sent: %s", messageOf(error).c_str());
            core.close(sent->id);
            return;
          }
          if (auto* asked = core.find(sent->id); asked && asked->phase == Phase::naming) core.receive(sent->id);
        },
        operation);
  }

  void answer(std::uint64_t id, std::string_view status, const std::string& body) {
    auto* connection = find(id);
    if (!connection) return;
    connection->phase = Phase::answering;
    disarmTimer(*connection, &Connection::deadline);
    armTimer(id, &Connection::timer, settings.limits.silence);
    auto* operation = new Operation{this, id, nullptr, readerwifihttp::response(status, body)};
    ++outstanding;
    g_output_stream_write_all_async(g_io_stream_get_output_stream(G_IO_STREAM(connection->stream.get())),
                                    operation->bytes.data(), operation->bytes.size(), G_PRIORITY_DEFAULT,
                                    connection->cancellable.get(), &Core::answered, operation);
  }

  static void answered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Operation> operation(static_cast<Operation*>(data));
    Core& core = *operation->core;
    --core.outstanding;
    runtime::GLibError error;
    if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, error.out())) {
      g_debug("Wi-Fi transfer: answer not sent: %s", messageOf(error).c_str());
      core.close(operation->id);
      return;
    }
    auto* connection = core.find(operation->id);
    if (!connection) return;
    // Shut for writing and read what the peer still sends, so that closing
    // does not reset the connection before the browser has read the answer.
    g_socket_shutdown(g_socket_connection_get_socket(connection->stream.get()), FALSE, TRUE, nullptr);
    connection->phase = Phase::draining;
    core.armTimer(operation->id, &Connection::timer, core.settings.limits.drain);
    core.receive(operation->id);
  }
};

ReaderWifiHTTPServer::UploadCompletion ReaderWifiHTTPServer::Core::completion(std::uint64_t id) {
  return [weak = weak_from_this(), id](std::expected<std::string, std::string> result) {
    // Posted work runs only while the loop runs, which it does only while the core lives.
    if (auto core = weak.lock())
      core->post([self = core.get(), id, result = std::move(result)] { self->finishUpload(id, result); });
  };
}

ReaderWifiHTTPServer::ReaderWifiHTTPServer(Settings settings, StatusHandler statusChanged, UploadHandler uploadReceived,
                                           ActivityHandler activity)
    : core(std::make_shared<Core>()) {
  core->settings = std::move(settings);
  core->statusChanged = std::move(statusChanged);
  core->uploadReceived = std::move(uploadReceived);
  core->activityChanged = std::move(activity);
}

ReaderWifiHTTPServer::~ReaderWifiHTTPServer() { stop(); }

void ReaderWifiHTTPServer::start() {
  if (core->thread.joinable()) return;
  core->thread = std::thread([core = core.get()] { core->run(); });
}

void ReaderWifiHTTPServer::stop() {
  if (!core->thread.joinable()) return;
  core->stopRequested = true;
  // A quit before the loop runs would be lost; a posted one is seen once it runs.
  core->post([loop = core->loop] { g_main_loop_quit(loop); });
  core->thread.join();
}

const std::string& ReaderWifiHTTPServer::token() const { return core->token; }
