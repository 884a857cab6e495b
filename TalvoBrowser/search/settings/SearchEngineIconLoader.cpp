#include "search/settings/SearchEngineIconLoader.h"

#include <algorithm>

#include "runtime/MainLoop.h"

namespace {

// Never destroyed: its HTTP session must not be torn down after GLib at exit.
std::shared_ptr<SearchEngineIconLoader>& sharedSlot() {
  static auto* loader = new std::shared_ptr<SearchEngineIconLoader>();
  return *loader;
}

} // namespace

SearchEngineIconLoader::SearchEngineIconLoader(runtime::HttpClient::Options options)
    : client(std::make_unique<runtime::HttpClient>(std::move(options))) {}

SearchEngineIconLoader::SearchEngineIconLoader(OfflineTag) {}

SearchEngineIconLoader::~SearchEngineIconLoader() = default;

void SearchEngineIconLoader::load(const std::string& url, runtime::Cancellable cancellable, Completion completion) {
  if (!client) {
    // Still asynchronous, so callers see one behaviour whichever loader they have.
    runtime::postWhenIdle([cancellable, completion = std::move(completion)] {
      if (!cancellable.isCancelled()) completion({});
    });
    return;
  }
  runtime::HttpRequest request;
  request.url = url;
  request.timeout = timeout;
  request.maxBodyBytes = maxIconBytes;
  request.cancellable = cancellable;
  client->send(std::move(request), [cancellable, completion = std::move(completion)](runtime::HttpResult result) {
    if (cancellable.isCancelled()) return;
    if (!result || !result->isSuccess()) {
      completion({});
      return;
    }
    completion(decode(result->body));
  });
}

std::shared_ptr<SearchEngineIconLoader> SearchEngineIconLoader::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<SearchEngineIconLoader>();
  return slot;
}

void SearchEngineIconLoader::setShared(std::shared_ptr<SearchEngineIconLoader> loader) {
  sharedSlot() = std::move(loader);
}

std::shared_ptr<SearchEngineIconLoader> SearchEngineIconLoader::offline() {
  struct Offline : SearchEngineIconLoader {
    Offline() : SearchEngineIconLoader(OfflineTag{}) {}
  };
  return std::make_shared<Offline>();
}

Glib::RefPtr<Gdk::Texture> SearchEngineIconLoader::decode(const std::string& bytes) {
  if (bytes.empty()) return {};
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool refused = false;
  // A few bytes can claim a huge canvas: the size arrives with the first
  // chunk, and no further data is decoded once it is refused.
  g_signal_connect(loader, "size-prepared",
                   G_CALLBACK(+[](GdkPixbufLoader*, int width, int height, gpointer refusedFlag) {
                     if (width <= 0 || height <= 0 || width > maxIconSide || height > maxIconSide) {
                       *static_cast<bool*>(refusedFlag) = true;
                     }
                   }),
                   &refused);
  constexpr std::size_t chunk = 4096;
  bool ok = true;
  GError* error = nullptr;
  for (std::size_t at = 0; ok && !refused && at < bytes.size(); at += chunk) {
    const std::size_t length = std::min(chunk, bytes.size() - at);
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), length, &error);
    g_clear_error(&error);
  }
  ok = gdk_pixbuf_loader_close(loader, &error) && ok;
  g_clear_error(&error);
  Glib::RefPtr<Gdk::Texture> texture;
  if (ok && !refused) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
      texture = Glib::wrap(gdk_texture_new_for_pixbuf(pixbuf));
    }
  }
  g_object_unref(loader);
  return texture;
}
