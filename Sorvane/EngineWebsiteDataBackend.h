#pragma once
// The policy's backend over WebKitGTK network sessions. The persistent store
// lives under the application's own data and cache folders, never the
// engine's default ones, and is shared by every window of the process.
#include "Sorvane/WebsiteDataBackend.h"

namespace sorvane {

class EngineWebsiteDataBackend final : public WebsiteDataBackend {
public:
  static std::shared_ptr<EngineWebsiteDataBackend> shared();

  std::shared_ptr<WebsiteDataStore> defaultStore() override;
  std::shared_ptr<WebsiteDataStore> makeNonPersistentStore() override;
  WebsiteDataTypes allTypes() const override;
  WebsiteDataTypes cacheTypes() const override;
  void fetchRecords(const std::shared_ptr<WebsiteDataStore>& store, WebsiteDataTypes types,
                    std::function<void(WebsiteDataRecordsOutcome)> handler) override;
  void removeRecords(const std::shared_ptr<WebsiteDataStore>& store, WebsiteDataTypes types,
                     const std::vector<WebsiteDataRecord>& records, WebsiteDataClearCompletion handler) override;
  void removeAllData(const std::shared_ptr<WebsiteDataStore>& store, WebsiteDataTypes types,
                     WebsiteDataClearCompletion handler) override;

private:
  std::shared_ptr<WebsiteDataStore> persistentStore;
};

} // namespace sorvane
