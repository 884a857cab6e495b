/*
 * Maps website data operations onto WebKitGTK: a store wraps one network session, and listing,
 * removing and clearing go to that session's data manager. The three asynchronous calls share one
 * pattern: a heap-allocated Pending takes the store and the handler, crosses the C interface as
 * user data, and is freed in the callback after the handler has run. Engine errors become a
 * WebsiteDataClearFailure that names the step. The persistent store is made on first use and kept
 * here, while in-memory stores belong to whoever asked for them.
 */
#include "Sorvane/EngineWebsiteDataBackend.h"

#include "runtime/AppFolders.h"
#include "runtime/GLibOwnership.h"

#include <filesystem>

namespace sorvane {

namespace {

// The manager is borrowed from the session, so the store must stay alive while it is used. The
// store must also have a session; a default-constructed one has none.
WebKitWebsiteDataManager* managerOf(const std::shared_ptr<WebsiteDataStore>& store) {
  return webkit_network_session_get_website_data_manager(store->networkSession());
}

std::shared_ptr<WebsiteDataStore> makeStore(WebKitNetworkSession* session, bool persistent) {
  // Pages ask for their icons through the store's favicon database.
  webkit_website_data_manager_set_favicons_enabled(webkit_network_session_get_website_data_manager(session), TRUE);
  // adopt takes over the reference the session constructors return. Using retain here would add a
  // second one and leak the session.
  return std::make_shared<WebsiteDataStore>(runtime::GObjectRef<WebKitNetworkSession>::adopt(session), persistent);
}

// Carries a handler through a GAsyncReadyCallback; the store is kept alive
// until the engine has answered.
template <typename Handler>
struct Pending {
  std::shared_ptr<WebsiteDataStore> store;
  Handler handler;
};

// The engine's message stays for the log.
WebsiteDataClearFailure engineFailure(WebsiteDataClearError kind, const runtime::GLibError& error) {
  return WebsiteDataClearFailure{kind, std::string(error.message())};
}

WebsiteDataClearOutcome removalOutcome(const runtime::GLibError& error) {
  // An unset error means success, and the empty braces build an outcome without a failure.
  if (!error) return {};
  return std::unexpected(engineFailure(WebsiteDataClearError::removalFailed, error));
}

} // namespace

std::shared_ptr<EngineWebsiteDataBackend> EngineWebsiteDataBackend::shared() {
  // Built on the first call and then shared, so all callers reach the same persistentStore.
  static auto backend = std::make_shared<EngineWebsiteDataBackend>();
  return backend;
}

std::shared_ptr<WebsiteDataStore> EngineWebsiteDataBackend::defaultStore() {
  if (!persistentStore) {
    const auto data = runtime::AppFolders::data() / "WebKit";
    const auto caches = runtime::AppFolders::caches() / "WebKit";
    // A failure to create the folders is not reported; the session is made on these paths either
    // way.
    std::error_code ignored;
    std::filesystem::create_directories(data, ignored);
    std::filesystem::create_directories(caches, ignored);
    persistentStore = makeStore(webkit_network_session_new(data.c_str(), caches.c_str()), true);
  }
  return persistentStore;
}

std::shared_ptr<WebsiteDataStore> EngineWebsiteDataBackend::makeNonPersistentStore() {
  return makeStore(webkit_network_session_new_ephemeral(), false);
}

WebsiteDataTypes EngineWebsiteDataBackend::allTypes() const { return WEBKIT_WEBSITE_DATA_ALL; }

// The policy computes site data as allTypes without these bits, so a type added here moves from
// site data to the cache.
WebsiteDataTypes EngineWebsiteDataBackend::cacheTypes() const {
  return WEBKIT_WEBSITE_DATA_DISK_CACHE | WEBKIT_WEBSITE_DATA_DOM_CACHE | WEBKIT_WEBSITE_DATA_MEMORY_CACHE;
}

void EngineWebsiteDataBackend::fetchRecords(const std::shared_ptr<WebsiteDataStore>& store, WebsiteDataTypes types,
                                            std::function<void(WebsiteDataRecordsOutcome)> handler) {
  using Work = Pending<std::function<void(WebsiteDataRecordsOutcome)>>;
  // The callback owns this from here on: its unique_ptr takes the raw pointer back, so it is freed
  // on the error path as well as on success.
  auto* work = new Work{store, std::move(handler)};
  webkit_website_data_manager_fetch(
      managerOf(store), static_cast<WebKitWebsiteDataTypes>(types), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Work> work(static_cast<Work*>(data));
        runtime::GLibError error;
        GList* list =
            webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, error.out());
        // A failed fetch yields no list, so nothing has to be freed before returning.
        if (error) {
          work->handler(std::unexpected(engineFailure(WebsiteDataClearError::fetchFailed, error)));
          return;
        }
        std::vector<WebsiteDataRecord> records;
        for (GList* item = list; item; item = item->next) {
          auto* record = static_cast<WebKitWebsiteData*>(item->data);
          const char* name = webkit_website_data_get_name(record);
          // The record takes its own reference and drops it in the deleter, so it outlives the
          // list and can be passed to removeRecords later. A missing name becomes an empty one.
          records.push_back({name ? name : "", std::shared_ptr<void>(webkit_website_data_ref(record), [](void* r) {
                               webkit_website_data_unref(static_cast<WebKitWebsiteData*>(r));
                             })});
        }
        // Frees the nodes and the list's own reference to each entry; the records keep theirs.
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        work->handler(std::move(records));
      },
      work);
}

void EngineWebsiteDataBackend::removeRecords(const std::shared_ptr<WebsiteDataStore>& store, WebsiteDataTypes types,
                                             const std::vector<WebsiteDataRecord>& records,
                                             WebsiteDataClearCompletion handler) {
  using Work = Pending<WebsiteDataClearCompletion>;
  GList* list = nullptr;
  // Prepending avoids walking the list for each record, and the reversal restores the order: A, B,
  // C is built as C, B, A and turned back. The list only borrows the engine records, which the
  // caller's vector keeps alive during the call.
  for (const auto& record : records) list = g_list_prepend(list, record.engineRecord.get());
  list = g_list_reverse(list);
  auto* work = new Work{store, std::move(handler)};
  webkit_website_data_manager_remove(
      managerOf(store), static_cast<WebKitWebsiteDataTypes>(types), list, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Work> work(static_cast<Work*>(data));
        runtime::GLibError error;
        webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, error.out());
        work->handler(removalOutcome(error));
      },
      work);
  // The manager copies what it needs from the list before returning.
  g_list_free(list);
}

void EngineWebsiteDataBackend::removeAllData(const std::shared_ptr<WebsiteDataStore>& store, WebsiteDataTypes types,
                                             WebsiteDataClearCompletion handler) {
  using Work = Pending<WebsiteDataClearCompletion>;
  // Holding the store here lets the caller drop its last reference at once, as the policy does
  // when it ends a private session.
  auto* work = new Work{store, std::move(handler)};
  // A time span of 0 clears everything, however old.
  webkit_website_data_manager_clear(
      managerOf(store), static_cast<WebKitWebsiteDataTypes>(types), 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Work> work(static_cast<Work*>(data));
        runtime::GLibError error;
        webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, error.out());
        work->handler(removalOutcome(error));
      },
      work);
}

} // namespace sorvane
