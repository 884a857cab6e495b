#pragma once
// A raw HTTP client for the Wi-Fi transfer's tests: plain sockets to
// 127.0.0.1 only, on a thread of their own so that the main loop the service
// answers through keeps running. Never waits forever: each read gives up
// after a minute.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <regex>
#include <string>

#include "support/MainLoopWait.h"

namespace wifitest {

// A connected socket to 127.0.0.1:port; -1 when the connection failed.
inline int connectLoopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval timeout{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const auto n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Everything until the server closes (or a read fails).
inline std::string readAll(int fd) {
  std::string reply;
  char buffer[65536];
  while (true) {
    const auto n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return reply;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
}

// Sends the request (what of it the server takes) and reads the whole answer.
inline std::string roundTrip(std::uint16_t port, const std::string& request) {
  const int fd = connectLoopback(port);
  if (fd < 0) return "connect failed";
  sendAll(fd, request);
  auto reply = readAll(fd);
  close(fd);
  return reply;
}

// The same on a thread of its own; wait for it with `answered`.
inline std::future<std::string> roundTripLater(std::uint16_t port, std::string request) {
  return std::async(std::launch::async, [port, request = std::move(request)] { return roundTrip(port, request); });
}

template <class T>
bool isReady(const std::future<T>& reply) {
  return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Runs the main loop until the reply is in; empty when it never came.
inline std::string answered(std::future<std::string>& reply) {
  if (!testsupport::spinUntil([&] { return isReady(reply); })) return {};
  return reply.get();
}

// Sends the bytes one at a time, one every `pace`, as a slow sender would, and
// says whether the server closed the connection before they were all sent.
// The pace is the sender's own, not a wait for the server.
inline bool closedWhileTrickling(int fd, const std::string& bytes, std::chrono::milliseconds pace) {
  for (const char byte : bytes) {
    if (send(fd, &byte, 1, MSG_NOSIGNAL) != 1) return true;
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(pace.count())) > 0) {
      char answer[4096];
      if (recv(fd, answer, sizeof answer, 0) <= 0) return true;
    }
  }
  return false;
}

struct PageAddress {
  std::uint16_t port = 0;
  std::string root; // "/<token>/"
};

inline std::optional<PageAddress> pageAddress(const std::string& url) {
  static const std::regex pattern(R"(^http://127\.0\.0\.1:(\d+)(/[0-9a-f]{32}/)$)");
  std::smatch match;
  if (!std::regex_match(url, match, pattern)) return std::nullopt;
  return PageAddress{static_cast<std::uint16_t>(std::stoi(match[1])), match[2]};
}

inline std::string get(const std::string& path, const std::string& extraHeaders = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

inline std::string multipartBody(const std::string& fileName, const std::string& content,
                                 const std::string& boundary = "----TestBoundary7MA4YWxk") {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"book\"; filename=\"" + fileName +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
}

inline std::string post(const std::string& path, const std::string& fileName, const std::string& content,
                        const std::string& extraHeaders = "") {
  const auto body = multipartBody(fileName, content);
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
         "Content-Type: multipart/form-data; boundary=----TestBoundary7MA4YWxk\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

inline std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// The text of the page's notice, "" without one.
inline std::string notice(const std::string& reply) {
  static const std::regex pattern(R"(<div class="notice[^"]*" role="status">([^<]*)</div>)");
  std::smatch match;
  return std::regex_search(reply, match, pattern) ? std::string(match[1]) : std::string();
}

} // namespace wifitest
