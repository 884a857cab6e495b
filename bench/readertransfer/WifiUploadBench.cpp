// The Wi-Fi transfer's speed, each figure beside a peer from the same run:
//   - a 50 MiB multipart body parsed, against one memmem scan of it;
//   - a 50 MiB upload over loopback received, stored and handed over, against
//     a loopback SoupServer receiving the same request;
//   - a 52 MiB request without a head end refused;
//   - 200 uploads from 20 parallel clients, all handed over.
#include <arpa/inet.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "benchsupport/MainLoopSpin.h"
#include "reader/transfer/ReaderWifiImportService.h"
#include "reader/transfer/ReaderWifiMultipart.h"

namespace {

using Clock = std::chrono::steady_clock;
// 50 × 1,048,576 = 52,428,800 bytes of content; the multipart framing comes on top.
constexpr std::size_t fileBytes = 50u << 20;
constexpr int parallelClients = 20;
constexpr int uploadsPerClient = 10;
const std::string boundary = "----BenchBoundary0123456789";

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using benchsupport::spinUntil;

// One part, framed as multipart asks: the opening delimiter, the part's header, a blank line, the
// content, then the delimiter closed by two more dashes. The name goes in unescaped, so it must
// hold no quote or line break, and the content must not contain the boundary; the callers use runs
// of a single letter.
std::string body(const std::string& name, const std::string& content) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"book\"; filename=\"" + name + "\"\r\n\r\n" +
         content + "\r\n--" + boundary + "--\r\n";
}

// Content-Length counts the payload alone, not the head. "Connection: close" is needed because
// roundTrip takes the end of the connection as the end of the reply.
std::string request(const std::string& path, const std::string& name, const std::string& content) {
  const auto payload = body(name, content);
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
         "\r\nContent-Length: " + std::to_string(payload.size()) + "\r\nConnection: close\r\n\r\n" + payload;
}

// Sends and reads until the server closes; the reply.
std::string roundTrip(std::uint16_t port, const std::string& bytes) {
  // Blocking calls throughout, so callers run this on another thread while the main loop turns. A
  // failed connection gives an empty reply, which the callers' status checks count as a failure.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return {};
  }
  // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection closed
  // by the server into an error instead of a SIGPIPE that would end the program. After such an
  // error the reply is still read, as a server may answer before it has taken everything.
  for (std::size_t sent = 0; sent < bytes.size();) {
    const auto n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string reply;
  char buffer[65536];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return reply;
}

// Polls with a zero wait inside spinUntil rather than blocking in get(): soupPeer's server answers
// from this thread's main loop, so a plain wait would leave client and server waiting for each
// other.
std::string awaited(std::future<std::string>& reply) {
  spinUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  return reply.get();
}

void parsing() {
  const std::string content(fileBytes, 'b');
  // The whole request is built before either clock starts, so filling 50 MiB is in neither figure.
  ReaderWifiRequest parsed{
      "POST", "/", {{"content-type", "multipart/form-data; boundary=" + boundary}}, body("big.epub", content)};
  const auto scanStart = Clock::now();
  // The body opens with the dashes and boundary but no line break before them, so this pattern
  // first matches after the content. The scan therefore crosses all 50 MiB.
  const std::string delimiter = "\r\n--" + boundary;
  const void* found = memmem(parsed.body.data(), parsed.body.size(), delimiter.data(), delimiter.size());
  const double scan = millisecondsSince(scanStart);
  const auto parseStart = Clock::now();
  // The scan has to come first, because the body is moved away here. Afterwards `found` is only
  // tested for null, not followed.
  const auto upload = parseReaderWifiMultipartUpload(std::move(parsed), ReaderWifiImportTarget::books);
  const double parse = millisecondsSince(parseStart);
  std::cout << "parse 50 MiB: " << parse << " ms; memmem scan " << scan << " ms; ratio " << parse / scan
            << (upload && found ? "" : " (FAILED)") << "\n";
}

// A started service with the port and path its clients need. The handler counts each file and
// reports it done at once, so no import work enters the figures.
struct Running {
  ReaderWifiImportService service{[] { return std::optional<std::string>("127.0.0.1"); }};
  std::atomic<int> handed{0};
  std::uint16_t port = 0;
  std::string root;

  Running() {
    service.start(ReaderWifiImportTarget::books, [this](const std::filesystem::path&, auto done) {
      ++handed;
      done({});
    });
    // The address is read only once the service has left its starting phase.
    spinUntil([&] { return service.state().phase != ReaderWifiImportService::Phase::starting; });
    std::smatch match;
    const std::string address = service.statusText();
    if (std::regex_match(address, match, std::regex(R"(^http://127\.0\.0\.1:(\d+)(/[0-9a-f]+/)$)"))) {
      port = static_cast<std::uint16_t>(std::stoi(match[1]));
      root = match[2];
    }
  }
};

// The yardstick for uploading: the same client code sends to a bare SoupServer that replies "ok"
// and stores nothing.
double soupPeer(const std::string& bytes) {
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(
      server, "/",
      [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "ok", 2);
      },
      nullptr, nullptr);
  GError* error = nullptr;
  // Port 0 lets the system pick a free one, which is then read back from the server's URI list.
  // The list and its URIs belong to the caller and are freed together.
  soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
  GSList* uris = soup_server_get_uris(server);
  const auto port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  const auto start = Clock::now();
  auto reply = std::async(std::launch::async, [&] { return roundTrip(port, bytes); });
  // The request asks to close the connection: SoupServer would keep it otherwise.
  awaited(reply);
  const double elapsed = millisecondsSince(start);
  g_object_unref(server);
  return elapsed;
}

void uploading() {
  Running running;
  const std::string content(fileBytes, 'b');
  const auto bytes = request(running.root, "big.epub", content);
  // Starts after the request is assembled; receiving, storing and the reply are timed, and the
  // peer runs only once this upload has ended.
  const auto start = Clock::now();
  auto reply = std::async(std::launch::async, [&] { return roundTrip(running.port, bytes); });
  const auto answer = awaited(reply);
  const double ours = millisecondsSince(start);
  const double peer = soupPeer(request("/", "big.epub", content));
  std::cout << "upload 50 MiB, stored and handed over: " << ours << " ms; SoupServer receiving it " << peer
            << " ms; ratio " << ours / peer << (answer.starts_with("HTTP/1.1 200") ? "" : " (FAILED)") << "\n";

  // 54,525,953 bytes without a line break, so the blank line that ends a request head never comes.
  // The expected answer is a 400.
  const std::string endless((52u << 20) + 1, 'x');
  const auto refusedStart = Clock::now();
  auto refused = std::async(std::launch::async, [&] { return roundTrip(running.port, endless); });
  const auto refusal = awaited(refused);
  std::cout << "52 MiB without a head end refused: " << millisecondsSince(refusedStart) << " ms"
            << (refusal.starts_with("HTTP/1.1 400") ? "" : " (FAILED)") << "\n";
}

void parallel() {
  Running running;
  const auto start = Clock::now();
  std::vector<std::future<int>> clients;
  for (int c = 0; c < parallelClients; ++c) {
    // Each client sends its next upload only after the last reply, so at most 20 are open at once.
    // The client's number is captured by value because the loop changes it.
    clients.push_back(std::async(std::launch::async, [&, c] {
      int ok = 0;
      for (int i = 0; i < uploadsPerClient; ++i) {
        // Client and upload numbers make every name different, such as book-3-7.txt. These
        // requests are built inside the measured time.
        const auto reply = roundTrip(
            running.port, request(running.root, "book-" + std::to_string(c) + "-" + std::to_string(i) + ".txt",
                                  std::string(64 * 1024, 't')));
        if (reply.starts_with("HTTP/1.1 200")) ++ok;
      }
      return ok;
    }));
  }
  int ok = 0;
  for (auto& client : clients) {
    // Clients are awaited in order of creation; the total still ends with the slowest, and the
    // main loop turns during each wait.
    spinUntil([&] { return client.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    ok += client.get();
  }
  // With nothing lost, the answered and handed over figures both equal 20 × 10 = 200.
  std::cout << parallelClients * uploadsPerClient << " uploads from " << parallelClients
            << " clients: " << millisecondsSince(start) << " ms; " << ok << " answered, " << running.handed
            << " handed over, count " << running.service.importedCount() << "\n";
}

} // namespace

int main() {
  parsing();
  uploading();
  parallel();
  return 0;
}
