#include "Sorvane/WebsiteDataStorePolicy.h"

#include "Sorvane/EngineWebsiteDataBackend.h"
#include "Sorvane/WebsiteHostMatching.h"

#include <glib.h>

namespace sorvane {

namespace {

// Runs the completion later on the main loop, never inside the engine's handler.
void scheduleOnMainThread(std::function<void()> completion) {
  auto* boxed = new std::function<void()>(std::move(completion));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace

WebsiteDataStorePolicy::WebsiteDataStorePolicy() : WebsiteDataStorePolicy(EngineWebsiteDataBackend::shared()) {}

WebsiteDataStorePolicy::WebsiteDataStorePolicy(std::shared_ptr<WebsiteDataBackend> backend)
    : backend(std::move(backend)) {}

std::shared_ptr<WebsiteDataStore> WebsiteDataStorePolicy::dataStore(const BrowsingMode& mode) {
  const auto& id = mode.privateSessionID();
  if (!id) return backend->defaultStore();
  auto found = privateStores.find(*id);
  if (found != privateStores.end()) return found->second;
  auto store = backend->makeNonPersistentStore();
  privateStores.emplace(*id, store);
  return store;
}

bool WebsiteDataStorePolicy::hasPrivateSession(const foundation::UUID& id) const {
  return privateStores.contains(id);
}

void WebsiteDataStorePolicy::endPrivateSession(const foundation::UUID& id) {
  auto found = privateStores.find(id);
  if (found == privateStores.end()) return;
  auto store = std::move(found->second);
  privateStores.erase(found);
  backend->removeAllData(store, backend->allTypes(), [] {});
}

WebsiteDataTypes WebsiteDataStorePolicy::dataTypes(StandardWebsiteDataSelection selection) const {
  WebsiteDataTypes types = 0;
  if (selection.contains(StandardWebsiteDataSelection::cache)) types |= backend->cacheTypes();
  if (selection.contains(StandardWebsiteDataSelection::siteData)) types |= backend->allTypes() & ~backend->cacheTypes();
  return types;
}

void WebsiteDataStorePolicy::clearStandardData(const std::optional<std::string>& host,
                                               StandardWebsiteDataSelection selection,
                                               std::function<void()> completion) {
  auto store = backend->defaultStore();
  const WebsiteDataTypes types = dataTypes(selection);
  if (types == 0) {
    if (completion) completion();
    return;
  }
  auto done = [completion = std::move(completion)] {
    if (completion) scheduleOnMainThread(completion);
  };
  if (!host) {
    backend->removeAllData(store, types, std::move(done));
    return;
  }
  backend->fetchRecords(store, types,
                        [backend = backend, store, types, wanted = normalizedLowercase(*host),
                         done = std::move(done)](std::vector<WebsiteDataRecord> records) mutable {
                          std::vector<WebsiteDataRecord> matching;
                          for (auto& record : records) {
                            if (recordNameMatchesHost(normalizedLowercase(record.displayName), wanted))
                              matching.push_back(std::move(record));
                          }
                          if (matching.empty()) {
                            done();
                            return;
                          }
                          backend->removeRecords(store, types, matching, std::move(done));
                        });
}

} // namespace sorvane
