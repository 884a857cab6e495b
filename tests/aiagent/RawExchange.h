#pragma once
// A conversation with a socket of the test's own, as another process on this
// machine would have it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <future>
#include <string>

#include "ai/agent/TalvoAgentConnectionGuard.h"
#include "foundation/Base64.h"
#include "support/MainLoopWait.h"

namespace aiagenttest {

// The head as the run's page sends it to the guard: its secret after the request line.
inline std::string withProxySecret(const TalvoAgentConnectionGuard& guard, std::string head) {
  const auto lineEnd = head.find("\r\n");
  if (lineEnd == std::string::npos) return head;
  head.insert(lineEnd + 2, "Proxy-Authorization: Basic " +
                               foundation::base64Encode(std::string(TalvoAgentConnectionGuard::proxyUser) + ":" +
                                                        guard.proxySecret()) +
                               "\r\n");
  return head;
}

// Sends the bytes to the guard from another thread (the guard and the servers
// answer on this one) and returns everything the guard sent back until it closed.
inline std::string exchange(std::uint16_t port, std::string sent) {
  auto answer = std::async(std::launch::async, [port, sent = std::move(sent)] {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      for (std::size_t done = 0; done < sent.size();) {
        const auto count = ::send(socket, sent.data() + done, sent.size() - done, MSG_NOSIGNAL);
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
      }
      char buffer[4096];
      for (ssize_t count; (count = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        received.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(socket);
    return received;
  });
  EXPECT_TRUE(
      testsupport::spinUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  return answer.get();
}

} // namespace aiagenttest
