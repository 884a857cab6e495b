/*
 * Forks a child that answers HTTP requests for one file on a loopback port, while the parent keeps
 * just the port and the child's pid. The constructor listens before it forks, so a client that
 * connects early waits in the backlog until the child accepts it. The child handles one connection
 * at a time: read the request head, then send a status and the bytes from the requested offset.
 * The destructor terminates the child and reaps it.
 */
#include "RangeFileServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {

void serve(int client, const std::string& path) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t got = ::read(client, buffer, sizeof buffer);
    if (got <= 0) return;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  const int file = ::open(path.c_str(), O_RDONLY);
  struct stat info {};
  ::fstat(file, &info);
  const off_t size = info.st_size;
  off_t offset = 0;
  // The 13 skips "Range: bytes=", and atoll stops at the dash: "bytes=4096-" gives 4096.
  if (auto at = request.find("Range: bytes="); at != std::string::npos) offset = std::atoll(request.c_str() + at + 13);
  std::string head;
  if (offset > 0) {
    // Content-Range names the last byte, not the length: offset 40 of 100 bytes gives "bytes
    // 40-99/100" with a Content-Length of 60.
    head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(offset) + "-" +
           std::to_string(size - 1) + "/" + std::to_string(size) + "\r\n";
  } else {
    head = "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"bench.bin\"\r\n";
  }
  head += "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(size - offset) +
          "\r\nConnection: close\r\n\r\n";
  if (::write(client, head.data(), head.size()) < 0) return;
  off_t position = offset;
  // sendfile may send less than asked; it advances position itself, so the next call continues
  // there.
  while (position < size) {
    if (::sendfile(client, file, &position, static_cast<std::size_t>(size - position)) <= 0) break;
  }
  ::close(file);
}

} // namespace

RangeFileServer::RangeFileServer(const std::filesystem::path& file) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // The port stays zero, so the kernel picks a free one, which getsockname reads back below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
    throw std::runtime_error("cannot listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  child = ::fork();
  if (child == 0) {
    for (;;) {
      const int client = ::accept(listener, nullptr, nullptr);
      if (client < 0) continue;
      serve(client, file.string());
      ::close(client);
    }
  }
  ::close(listener);
}

RangeFileServer::~RangeFileServer() {
  if (child > 0) {
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
  }
}
