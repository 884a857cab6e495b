// The favicon store's answers: a memory hit, a disk hit of a 32 KiB PNG
// against a plain read of the same file in the same run, and 100 calls for
// one host at once, which must make exactly one download.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "home/HomeFaviconStore.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int memoryRounds = 20'000;
constexpr int diskHosts = 60; // below the memory capacity, so each first answer comes from disk
constexpr int concurrentCallers = 100;

// A PNG of noise, so it does not compress below about 32 KiB.
std::string noisePNG() {
  // At 96 by 96 pixels with four bytes each, the raw image is 36,864 bytes of noise, which PNG's
  // deflate step can hardly shrink.
  constexpr int side = 96;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side);
  // The fixed seed gives the same pixels on each run, so the icon's size doesn't vary between
  // runs.
  std::mt19937 random(7);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // Rowstride times height covers the whole pixel block, including any padding at the end of a
  // row.
  for (int i = 0; i < gdk_pixbuf_get_rowstride(pixbuf) * side; ++i) pixels[i] = static_cast<guchar>(random());
  gchar* buffer = nullptr;
  gsize size = 0;
  // GLib allocates the buffer, so the bytes are copied into the string before g_free releases it.
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// The flag is set by a callback that runs on this thread's main context. TRUE makes each turn
// block until there is something to dispatch, so waiting doesn't burn CPU. If the callback has
// already run, the loop is skipped.
void spinUntil(const bool& flag) {
  while (!flag) g_main_context_iteration(nullptr, TRUE);
}

foundation::URL hostPage(int i) { return *foundation::URL::parse("https://h" + std::to_string(i) + ".example/"); }

} // namespace

int main() {
  const auto root = std::filesystem::temp_directory_path() / ("talvo-favicon-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  runtime::UserDefaults defaults(root / "defaults.json");
  testsupport::LoopbackServer server;
  // Stores made here share one caches folder and one defaults object, so a second store can find
  // on disk what the first one wrote.
  auto makeStore = [&] {
    HomeFaviconStore::Configuration configuration;
    configuration.cachesFolder = root / "caches";
    configuration.defaults = &defaults;
    configuration.network.tlsDatabase = testsupport::LoopbackServer::tlsDatabase();
    return std::make_unique<HomeFaviconStore>(std::move(configuration));
  };
  const std::string icon = noisePNG();

  // Fill the disk, then start again with empty memory.
  auto store = makeStore();
  // Each save is awaited before the next starts: the callback writes to this iteration's local
  // flag, and every save has been reported done before the store is replaced.
  for (int i = 0; i < diskHosts; ++i) {
    bool done = false;
    store->storePageFavicon(icon, hostPage(i), [&] { done = true; });
    spinUntil(done);
  }
  store = makeStore();

  double diskTotal = 0;
  for (int i = 0; i < diskHosts; ++i) {
    bool done = false;
    const auto start = Clock::now();
    // The time covers the call and the main-loop turns until the answer arrives.
    store->favicon(hostPage(i), [&](std::optional<std::string>) { done = true; });
    spinUntil(done);
    diskTotal += std::chrono::duration<double>(Clock::now() - start).count();
  }
  double readTotal = 0;
  for (int i = 0; i < diskHosts; ++i) {
    // The host is spelled out again here and must match the one hostPage builds, or the file is
    // reported as missing.
    const auto path = *store->cacheDirectory() / HomeFaviconStore::fileName("h" + std::to_string(i) + ".example");
    const auto start = Clock::now();
    const auto bytes = runtime::readWholeFile(path);
    readTotal += std::chrono::duration<double>(Clock::now() - start).count();
    if (!bytes) std::printf("missing file %s\n", path.c_str());
  }

  // This host was already answered by the current store in the disk pass, so its icon can come
  // from memory.
  const auto page = hostPage(0);
  std::size_t answered = 0;
  const auto memoryStart = Clock::now();
  // No main-loop turn happens inside this loop, so the measured time is only what favicon() does
  // before it returns.
  for (int i = 0; i < memoryRounds; ++i)
    store->favicon(page, [&](std::optional<std::string> bytes) { answered += bytes.has_value(); });
  const double memory = std::chrono::duration<double>(Clock::now() - memoryStart).count() / memoryRounds;

  server.handle("/apple-touch-icon.png", [&](const testsupport::LoopbackRequest&) {
    auto response = testsupport::LoopbackResponse::png(icon);
    // The delay keeps the first download in flight while the remaining calls for the same host
    // arrive.
    response.delay = std::chrono::milliseconds(50);
    return response;
  });
  const auto shared = foundation::URL::parse(server.httpsURL("/", "localhost")).value();
  // The callback counts down whatever the answer is, so a failed download ends the wait too.
  int waiting = concurrentCallers;
  for (int i = 0; i < concurrentCallers; ++i) store->favicon(shared, [&](std::optional<std::string>) { --waiting; });
  while (waiting > 0) g_main_context_iteration(nullptr, TRUE);

  std::printf("icon: %zu bytes\n", icon.size());
  std::printf("memory hit: %.2f us per call over %d calls (target under 20 us)\n", memory * 1e6, memoryRounds);
  std::printf("disk hit: %.3f ms per call over %d hosts (target under 2 ms)\n", diskTotal / diskHosts * 1e3, diskHosts);
  std::printf("plain read of the same files: %.3f ms per file\n", readTotal / diskHosts * 1e3);
  std::printf("ratio disk hit / plain read: %.1f\n", diskTotal / readTotal);
  std::printf("%d calls for one host at once: %zu download(s), %zu request(s) (must be 1)\n", concurrentCallers,
              store->downloadsStarted(), server.requestCount("/apple-touch-icon.png"));
  // The store is destroyed before its cache folder is deleted.
  store.reset();
  std::filesystem::remove_all(root);
  return store == nullptr && answered == static_cast<std::size_t>(memoryRounds) ? 0 : 1;
}
