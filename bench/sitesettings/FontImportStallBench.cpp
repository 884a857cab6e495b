// Importing a 40 MiB font: the longest gap between 1 ms ticks of the main
// loop from the call to the completion (read, check and write run on a
// worker), against reading the same file on the main loop. Target: no gap
// over 16 ms.
#include "runtime/FileStorage.h"
#include "runtime/MainLoop.h"
#include "sitesettings/WebCustomFontStore.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

int main() {
  char homeTemplate[] = "/tmp/talvo-bench-XXXXXX";
  const std::filesystem::path home = g_mkdtemp(homeTemplate);
  g_setenv("TALVO_HOME", home.c_str(), TRUE);
  const auto font = home / "Large.woff2";
  {
    std::ofstream out(font, std::ios::binary);
    out << "wOF2";
    // Written out, not a hole: the read has real pages to copy.
    const std::string block(1 << 20, 'x');
    for (std::uintmax_t written = 4; written < WebCustomFontStore::maximumFileSize;) {
      const auto size = std::min<std::uintmax_t>(block.size(), WebCustomFontStore::maximumFileSize - written);
      out.write(block.data(), static_cast<std::streamsize>(size));
      written += size;
    }
  }

  for (int run = 0; run < 3; ++run) {
    bool done = false;
    double longestGap = 0;
    auto last = Clock::now();
    auto ticks = runtime::runEvery(std::chrono::milliseconds(1), [&] {
      const auto now = Clock::now();
      longestGap = std::max(longestGap, millisecondsBetween(last, now));
      last = now;
      return true;
    });
    const auto start = Clock::now();
    WebCustomFontStore::importFont(font, [&](std::expected<void, WebCustomFontError> result) {
      if (!result) std::fprintf(stderr, "import failed: %s\n", std::string(toRaw(result.error())).c_str());
      done = true;
    });
    const double call = millisecondsBetween(start, Clock::now());
    longestGap = std::max(longestGap, call);
    while (!done) g_main_context_iteration(nullptr, TRUE);
    const double total = millisecondsBetween(start, Clock::now());

    const auto readStart = Clock::now();
    const auto bytes = runtime::readWholeFile(font, WebCustomFontStore::maximumFileSize);
    const double mainLoopRead = millisecondsBetween(readStart, Clock::now());
    std::printf("run %d: import %.1f ms in all, the call %.2f ms, longest main-loop gap %.2f ms; "
                "the same read on the main loop %.1f ms (%zu bytes)\n",
                run, total, call, longestGap, mainLoopRead, bytes ? bytes->size() : 0);
  }
  std::filesystem::remove_all(home);
  return 0;
}
