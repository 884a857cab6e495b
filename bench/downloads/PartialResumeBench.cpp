// Continuing a download whose first half is on disk, over loopback, through
// BrowserPartialDownloadResumer: the memory it grows by (target: under 64 MB
// for a 512 MiB remainder), the merge's throughput against a plain copy of the
// same bytes in this run (target: at least 80 %), and its transfer rate
// against the web engine downloading the same file in this run.
// Usage: PartialResumeBench [folder] [MiB per half]; run under a display (xvfb-run).
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RangeFileServer.h"
#include "downloads/model/BrowserPartialDownloadResumer.h"
#include "downloads/model/PartialDownloadMerge.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::size_t mebibyte = 1024 * 1024;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A field of /proc/self/status in kB.
long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
  }
  return 0;
}

void writeSource(const fs::path& path, std::size_t bytes) {
  std::vector<char> block(mebibyte);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  for (std::size_t written = 0; written < bytes; written += block.size()) {
    for (std::size_t i = 0; i < block.size(); i += 64) block[i] = static_cast<char>((written + i) * 2654435761u >> 24);
    std::fwrite(block.data(), 1, block.size(), out);
  }
  std::fclose(out);
}

void copyPrefix(const fs::path& from, const fs::path& to, std::size_t bytes) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::vector<char> block(mebibyte);
  for (std::size_t left = bytes; left > 0;) {
    const std::size_t take = std::min(left, block.size());
    in.read(block.data(), static_cast<std::streamsize>(take));
    out.write(block.data(), static_cast<std::streamsize>(take));
    left -= take;
  }
}

// What the merge is measured against: the same bytes read and written once, synced.
double plainCopySeconds(const fs::path& first, const fs::path& second, const fs::path& target) {
  const auto start = Clock::now();
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> block(PartialDownloadMerge::chunkBytes);
  for (const auto& source : {first, second}) {
    const int in = ::open(source.c_str(), O_RDONLY);
    for (ssize_t got; (got = ::read(in, block.data(), block.size())) > 0;) {
      if (::write(out, block.data(), static_cast<std::size_t>(got)) != got) break;
    }
    ::close(in);
  }
  ::fsync(out);
  ::close(out);
  return seconds(start);
}

void dropCache(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
  const fs::path folder = fs::path(argc > 1 ? argv[1] : "/tmp") / ("talvo-resume-bench-" + std::to_string(::getpid()));
  const std::size_t half = (argc > 2 ? std::stoul(argv[2]) : 512) * mebibyte;
  fs::create_directories(folder);
  const fs::path source = folder / "source.bin";
  const fs::path partial = folder / "partial.bin";
  writeSource(source, 2 * half);
  // Forked before any library starts a thread.
  RangeFileServer server(source);
  gtk_init();

  // 1. The resumer, over loopback.
  copyPrefix(source, partial, half);
  const long rssBefore = statusKilobytes("VmRSS");
  BrowserPartialDownloadResumer resumer;
  ostrel::BrowserDownloadRecord record(
      foundation::UUID(), "partial.bin", *foundation::URL::parse(server.url()), std::nullopt, 0, std::nullopt,
      std::nullopt, ostrel::BrowserDownloadStatus::paused, foundation::Date::now(), std::nullopt, std::nullopt);
  bool done = false;
  std::expected<std::int64_t, PartialDownloadResumeError> result =
      std::unexpected(PartialDownloadResumeError::invalidResponse);
  auto start = Clock::now();
  resumer.resume(record, partial, {},
                 {[](std::int64_t, std::optional<std::int64_t>) {},
                  [&](auto ended) {
                    result = ended;
                    done = true;
                  },
                  {}});
  while (!done) g_main_context_iteration(nullptr, TRUE);
  const double resumeSeconds = seconds(start);
  const long peakGrowth = statusKilobytes("VmHWM") - rssBefore;
  if (!result || static_cast<std::size_t>(*result) != 2 * half) {
    std::printf("resume failed: %s\n", result ? "wrong size" : std::string(toRaw(result.error())).c_str());
    return 1;
  }
  const double resumeRate = static_cast<double>(half) / mebibyte / resumeSeconds;

  // 2. The merge against a plain copy of the same bytes.
  const fs::path body = folder / "body.bin";
  const fs::path copy = folder / "copy.bin";
  copyPrefix(source, partial, half);
  {
    std::ifstream in(source, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(half));
    std::ofstream out(body, std::ios::binary);
    out << in.rdbuf();
  }
  // Copy, merge, copy: the better copy, so that neither pays for the other's writeback.
  auto timedCopy = [&] {
    for (const auto& file : {partial, body}) dropCache(file);
    const double elapsed = plainCopySeconds(partial, body, copy);
    fs::remove(copy);
    return elapsed;
  };
  double copySeconds = timedCopy();
  for (const auto& file : {partial, body}) dropCache(file);
  PartialResponseFacts facts{206,
                             "bytes " + std::to_string(half) + "-" + std::to_string(2 * half - 1) + "/" +
                                 std::to_string(2 * half),
                             static_cast<std::int64_t>(half)};
  start = Clock::now();
  const auto merged = PartialDownloadMerge::merge(body, partial, static_cast<std::int64_t>(half), facts);
  const double mergeSeconds = seconds(start);
  // The merge replaced the partial file: the second copy reads the first half again.
  copyPrefix(source, partial, half);
  copySeconds = std::min(copySeconds, timedCopy());
  if (!merged) {
    std::printf("merge failed: %s\n", std::string(toRaw(merged.error())).c_str());
    return 1;
  }

  // 3. The engine downloading the same remainder's worth: the whole file, rate per byte.
  WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  const fs::path engineFile = folder / "engine.bin";
  bool engineDone = false;
  start = Clock::now();
  WebKitDownload* download = webkit_network_session_download_uri(session, server.url().c_str());
  g_signal_connect(download, "decide-destination", G_CALLBACK(+[](WebKitDownload* d, const char*, gpointer path) {
                     webkit_download_set_destination(d, static_cast<const fs::path*>(path)->c_str());
                     return TRUE;
                   }),
                   const_cast<fs::path*>(&engineFile));
  g_signal_connect(download, "finished",
                   G_CALLBACK(+[](WebKitDownload*, gpointer flag) { *static_cast<bool*>(flag) = true; }), &engineDone);
  while (!engineDone) g_main_context_iteration(nullptr, TRUE);
  const double engineSeconds = seconds(start);
  const double engineRate = static_cast<double>(fs::file_size(engineFile)) / mebibyte / engineSeconds;
  g_object_unref(download);
  g_object_unref(session);

  const double mergeMiB = 2.0 * static_cast<double>(half) / mebibyte;
  std::printf("resume of %zu MiB after %zu MiB: %.2f s, %.0f MiB/s (merge included)\n", half / mebibyte,
              half / mebibyte, resumeSeconds, resumeRate);
  std::printf("memory growth (peak RSS over start)      %8.1f MB   target < 64 MB  %s\n", peakGrowth / 1024.0,
              peakGrowth / 1024.0 < 64 ? "ok" : "OVER");
  std::printf(
      "merge  %.0f MiB in %.2f s (%.0f MiB/s); plain copy %.2f s (%.0f MiB/s); ratio %.2f  target >= 0.80  %s\n",
      mergeMiB, mergeSeconds, mergeMiB / mergeSeconds, copySeconds, mergeMiB / copySeconds, copySeconds / mergeSeconds,
      copySeconds / mergeSeconds >= 0.8 ? "ok" : "UNDER");
  std::printf("engine download of %.0f MiB: %.2f s, %.0f MiB/s; resumer/engine rate ratio %.2f\n",
              static_cast<double>(fs::file_size(engineFile)) / mebibyte, engineSeconds, engineRate,
              resumeRate / engineRate);
  fs::remove_all(folder);
  return 0;
}
