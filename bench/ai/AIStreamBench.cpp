// Reading a long streamed answer: 50,000 chat-completions delta events (about
// 5 MB). Prints the CPU time of our event reader alone, of a whole stream
// through the client from a loopback HTTPS server, and of libsoup reading the
// same body into nothing from the same server (the peer), with the ratio.
// Then the time from the server writing one event to its piece reaching the
// consumer, over 30 events of a held-open stream.
#include <libsoup/soup.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/TalvoAIClient.h"
#include "ai/TalvoAIEventReader.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

namespace {

constexpr int eventCount = 50000;
// Both the size of the pieces fed to the event reader and the size of the libsoup read buffer.
constexpr std::size_t readPieceBytes = 64 * 1024;

// CPU time of the whole process, all threads together. Time spent waiting does not count, but the
// work of a server running in this process does, so the client and libsoup figures both include
// it.
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The empty line at the end closes the event; without it the next data line would belong to the
// same event.
std::string deltaEvent(int index) {
  return "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,\"delta\":{"
         "\"content\":\"word " +
         std::to_string(index) + " \"},\"finish_reason\":null}]}\n\n";
}

std::string longAnswer() {
  std::string body;
  for (int i = 0; i < eventCount; ++i) body += deltaEvent(i);
  return body + "data: [DONE]\n\n";
}

// Each run starts with a new reader, and the fastest of the five counts, which keeps disturbances
// from other processes out of the result.
double readerAlone(const std::string& body) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const double start = cpuSeconds();
    TalvoAIEventReader reader(TalvoAIWireDialect::chatCompletions);
    std::vector<std::string> pieces;
    std::size_t count = 0;
    for (std::size_t at = 0; at < body.size(); at += readPieceBytes) {
      // The cuts fall anywhere, also inside an event, so the reader has to carry an unfinished
      // event over to the next feed. substr shortens the last piece to what is left and copies
      // nothing.
      reader.feed(std::string_view(body).substr(at, readPieceBytes), pieces);
      count += pieces.size();
      pieces.clear();
    }
    reader.finish(pieces);
    best = std::min(best, cpuSeconds() - start);
    // Checked after the time is taken. What finish adds is not counted, so all 50,000 pieces have
    // to come out of feed.
    if (count != eventCount) std::printf("reader lost pieces: %zu\n", count);
  }
  return best;
}

double throughClient(testsupport::LoopbackServer& server) {
  TalvoAIRequest request;
  request.baseURL = server.httpsURL("/");
  request.credential = "k";
  request.model = "m";
  std::size_t pieces = 0;
  bool finished = false;
  const double start = cpuSeconds();
  // The callbacks write to the locals above by reference. The stream is declared after them and is
  // therefore destroyed first.
  auto stream = TalvoAIClient::stream(request,
                                      {.onPiece = [&](std::string) { ++pieces; },
                                       .onFinish = [&](std::optional<TalvoAIStreamError>) { finished = true; }},
                                      {.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()});
  testsupport::spinUntil([&] { return finished; }, std::chrono::seconds(60));
  const double spent = cpuSeconds() - start;
  if (pieces != eventCount) std::printf("client delivered %zu pieces\n", pieces);
  return spent;
}

// The lower bound for the client: the same server, path and TLS, but the bytes are thrown away
// instead of parsed.
double throughLibsoup(testsupport::LoopbackServer& server) {
  SoupSession* session = soup_session_new();
  soup_session_set_tls_database(session, testsupport::LoopbackServer::tlsDatabase());
  SoupMessage* message = soup_message_new("POST", server.httpsURL("/v1/chat/completions").c_str());
  bool finished = false;
  // Handed from callback to callback as the gpointer. Every read overwrites the same buffer, so
  // none of the body is kept.
  struct Reading {
    GInputStream* stream = nullptr;
    bool* finished = nullptr;
    char buffer[readPieceBytes];
  } reading;
  reading.finished = &finished;
  const double start = cpuSeconds();
  soup_session_send_async(
      session, message, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Reading*>(data);
        r->stream = soup_session_send_finish(SOUP_SESSION(source), result, nullptr);
        // The two functions call each other: read starts a read that ends in done, and done calls
        // read again. A lambda cannot name itself, and static members of a local struct still fit
        // as C callbacks.
        struct Next {
          static void read(Reading* r) {
            g_input_stream_read_async(r->stream, r->buffer, sizeof r->buffer, G_PRIORITY_DEFAULT, nullptr, done, r);
          }
          static void done(GObject* source, GAsyncResult* result, gpointer data) {
            auto* r = static_cast<Reading*>(data);
            // More than 0 bytes means there may be more. 0 is the end of the body and -1 an error;
            // both end the run.
            if (g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr) > 0) return read(r);
            *r->finished = true;
          }
        };
        // A failed send leaves no stream to read; finished is still set, or the wait below would
        // run to its time limit.
        if (!r->stream) {
          *r->finished = true;
          return;
        }
        Next::read(r);
      },
      &reading);
  testsupport::spinUntil([&] { return finished; }, std::chrono::seconds(60));
  const double spent = cpuSeconds() - start;
  // Null after a failed send, and g_object_unref does not accept null.
  if (reading.stream) g_object_unref(reading.stream);
  g_object_unref(message);
  g_object_unref(session);
  return spent;
}

// A server that writes one event when asked and notes the time of the write.
struct HeldStream {
  SoupServer* server = nullptr;
  // Null until the first request arrives, which firstPieceLatency uses as its sign to begin. No
  // reference is taken here.
  SoupServerMessage* message = nullptr;
  std::uint16_t port = 0;

  // The handler keeps this as its data, so the object must stay at one address while the server
  // runs.
  HeldStream() {
    server = SOUP_SERVER(
        g_object_new(SOUP_TYPE_SERVER, "tls-certificate", testsupport::LoopbackServer::certificate(), nullptr));
    soup_server_add_handler(
        server, nullptr,
        [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
          auto* self = static_cast<HeldStream*>(data);
          soup_server_message_set_status(message, 200, nullptr);
          // Chunked encoding needs no length up front. The body is never marked complete, so the
          // answer stays open for the events that write adds.
          soup_message_headers_set_encoding(soup_server_message_get_response_headers(message), SOUP_ENCODING_CHUNKED);
          self->message = message;
        },
        this, nullptr);
    // Port 0 lets the system choose a free port, which is why the real one is read back from the
    // server's URIs.
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_HTTPS, nullptr);
    GSList* uris = soup_server_get_uris(server);
    port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    // The caller owns both the list and the URIs in it.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~HeldStream() {
    soup_server_disconnect(server);
    g_object_unref(server);
  }

  // Call only once message is set. The bytes are copied, as the caller passes a temporary string.
  // The time is taken before the unpause, so the measured delay includes the sending itself.
  std::chrono::steady_clock::time_point write(const std::string& bytes) {
    soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, bytes.data(),
                             bytes.size());
    const auto now = std::chrono::steady_clock::now();
    soup_server_message_unpause(message);
    return now;
  }
};

void firstPieceLatency() {
  HeldStream held;
  TalvoAIRequest request;
  request.baseURL = "https://127.0.0.1:" + std::to_string(held.port);
  request.credential = "k";
  request.model = "m";
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  auto stream =
      TalvoAIClient::stream(request,
                            {.onPiece = [&](std::string) { arrivals.push_back(std::chrono::steady_clock::now()); },
                             .onFinish = [](std::optional<TalvoAIStreamError>) {}},
                            {.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()});
  // Without a request there is no message to write to.
  testsupport::spinUntil([&] { return held.message != nullptr; });
  std::vector<double> delays;
  for (int i = 0; i < 30; ++i) {
    const auto written = held.write(deltaEvent(i));
    // The next event is written only after this one has arrived. So arrivals.back() belongs to
    // event i, and no delay includes waiting behind an earlier event.
    testsupport::spinUntil([&] { return arrivals.size() == static_cast<std::size_t>(i + 1); });
    delays.push_back(std::chrono::duration<double, std::milli>(arrivals.back() - written).count());
  }
  // Of the 30 sorted delays the median is taken at index 15, the worst at the end.
  std::sort(delays.begin(), delays.end());
  std::printf("write to consumer: median %.3f ms, worst %.3f ms over %zu events (target under 5 ms)\n",
              delays[delays.size() / 2], delays.back(), delays.size());
}

} // namespace

int main() {
  const std::string body = longAnswer();
  testsupport::LoopbackServer server;
  testsupport::LoopbackResponse answer;
  answer.contentType = "text/event-stream";
  answer.body = body;
  server.handle("/v1/chat/completions", answer);

  const double reader = readerAlone(body);
  double client = 1e9;
  double peer = 1e9;
  // Client and libsoup take turns, so a slow spell of the machine is likelier to touch both than
  // to tilt the ratio.
  for (int run = 0; run < 3; ++run) {
    client = std::min(client, throughClient(server));
    peer = std::min(peer, throughLibsoup(server));
  }
  std::printf("%d delta events, %.1f MB\n", eventCount, static_cast<double>(body.size()) / 1e6);
  std::printf("event reader alone: %.1f ms CPU (best of 5; target under 150 ms)\n", reader * 1e3);
  std::printf("whole stream through the client: %.1f ms CPU (best of 3, server included)\n", client * 1e3);
  std::printf("libsoup reading the same body into nothing: %.1f ms CPU (best of 3, server included)\n", peer * 1e3);
  std::printf("ratio client / libsoup: %.2f\n", client / peer);
  firstPieceLatency();
  return 0;
}
