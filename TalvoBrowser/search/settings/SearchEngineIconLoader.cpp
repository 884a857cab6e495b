/*
 * Fetches an image over HTTP and turns it into a texture for GTK. load sends the request and
 * passes a successful body to decode; failures give a null texture. A loader without an HTTP
 * client is the offline kind and answers null through the main loop. One loader for the whole
 * process sits in a slot that shared fills on first use and setShared replaces.
 */
#include "search/settings/SearchEngineIconLoader.h"

#include "app/images/LimitedImageDecoding.h"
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
    runtime::postToMainLoop([cancellable, completion = std::move(completion)] {
      // Checked when the callback runs, so a cancel made after load returned still counts.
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
  // Setting a null loader empties the slot, and the next call here builds a fresh default one.
  if (!slot) slot = std::make_shared<SearchEngineIconLoader>();
  return slot;
}

void SearchEngineIconLoader::setShared(std::shared_ptr<SearchEngineIconLoader> loader) {
  sharedSlot() = std::move(loader);
}

std::shared_ptr<SearchEngineIconLoader> SearchEngineIconLoader::offline() {
  // make_shared cannot reach the protected offline constructor; this local subclass can.
  struct Offline : SearchEngineIconLoader {
    Offline() : SearchEngineIconLoader(OfflineTag{}) {}
  };
  return std::make_shared<Offline>();
}

Glib::RefPtr<Gdk::Texture> SearchEngineIconLoader::decode(const std::string& bytes) {
  const auto pixbuf = decodeImageWithinLimit(bytes, ImageSizeLimit{.maximumSide = maxIconSide});
  if (!pixbuf) return {};
  // The new texture's reference passes to the returned pointer, so nothing is released by hand.
  return Glib::wrap(gdk_texture_new_for_pixbuf(pixbuf.get()));
}
