#pragma once
// What the policy needs of the engine: the default store, new in-memory
// stores, and fetching and removing data records. Kept behind an interface so
// the policy's decisions are testable without the engine.
#include "Sorvane/WebsiteDataClearOutcome.h"
#include "Sorvane/WebsiteDataStore.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvane {

// A set of the engine's website data types, as bits.
using WebsiteDataTypes = std::uint32_t;

struct WebsiteDataRecord {
  // The site the engine files the data under (as a rule a registrable domain).
  std::string displayName;
  // The engine's own record, handed back on removal.
  std::shared_ptr<void> engineRecord;
};

using WebsiteDataRecordsOutcome = std::expected<std::vector<WebsiteDataRecord>, WebsiteDataClearFailure>;

class WebsiteDataBackend {
public:
  virtual ~WebsiteDataBackend() = default;

  // The application's one persistent store; every call yields the same store.
  virtual std::shared_ptr<WebsiteDataStore> defaultStore() = 0;
  // A new store whose data live in memory only; every call yields a new one.
  virtual std::shared_ptr<WebsiteDataStore> makeNonPersistentStore() = 0;

  virtual WebsiteDataTypes allTypes() const = 0;
  // Disk, fetch (Cache API) and memory caches.
  virtual WebsiteDataTypes cacheTypes() const = 0;

  // Each handler is called once, on the main thread, with the engine's failure if any.
  virtual void fetchRecords(const std::shared_ptr<WebsiteDataStore>& store, WebsiteDataTypes types,
                            std::function<void(WebsiteDataRecordsOutcome)> handler) = 0;
  virtual void removeRecords(const std::shared_ptr<WebsiteDataStore>& store, WebsiteDataTypes types,
                             const std::vector<WebsiteDataRecord>& records, WebsiteDataClearCompletion handler) = 0;
  // Removes every datum of the given types, whenever it was modified.
  virtual void removeAllData(const std::shared_ptr<WebsiteDataStore>& store, WebsiteDataTypes types,
                             WebsiteDataClearCompletion handler) = 0;
};

} // namespace sorvane
