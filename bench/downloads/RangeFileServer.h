#pragma once
// A minimal HTTP server in a child process that serves one file, honouring an
// open-ended "Range: bytes=<offset>-" with 206. Being another process, its
// memory and CPU stay out of the measured program's figures.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

class RangeFileServer {
public:
  explicit RangeFileServer(const std::filesystem::path& file);
  ~RangeFileServer();
  RangeFileServer(const RangeFileServer&) = delete;
  RangeFileServer& operator=(const RangeFileServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/file"; }

private:
  pid_t child = -1;
  std::uint16_t port = 0;
};
