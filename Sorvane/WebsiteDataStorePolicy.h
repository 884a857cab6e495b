#pragma once
// Picks the website data store of a browsing mode and clears website data.
// One per window, main thread only. Standard browsing shares the process's
// persistent store; each private session gets an in-memory store of its own,
// kept until the session ends (its data are then removed) or the policy goes.
#include "Sorvane/BrowsingMode.h"
#include "Sorvane/StandardWebsiteDataSelection.h"
#include "Sorvane/WebsiteDataBackend.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sorvane {

class WebsiteDataStorePolicy {
public:
  WebsiteDataStorePolicy();
  explicit WebsiteDataStorePolicy(std::shared_ptr<WebsiteDataBackend> backend);
  WebsiteDataStorePolicy(const WebsiteDataStorePolicy&) = delete;
  WebsiteDataStorePolicy& operator=(const WebsiteDataStorePolicy&) = delete;

  std::shared_ptr<WebsiteDataStore> dataStore(const BrowsingMode& mode);
  bool hasPrivateSession(const foundation::UUID& id) const;
  // Forgets the session's store and starts removing all of its data.
  void endPrivateSession(const foundation::UUID& id);
  // Clears the selected data of the persistent store, for one host (and the
  // domains around it) or for every site. The completion runs exactly once, on
  // the main thread: at once for an empty selection, otherwise after the
  // engine, with the engine's failure if any; an answer that never comes (the
  // engine dropped the request) ends as a failure too.
  void clearStandardData(const std::optional<std::string>& host, StandardWebsiteDataSelection selection,
                         WebsiteDataClearCompletion completion);

  // The data types a selection stands for.
  WebsiteDataTypes dataTypes(StandardWebsiteDataSelection selection) const;

private:
  std::shared_ptr<WebsiteDataBackend> backend;
  std::map<foundation::UUID, std::shared_ptr<WebsiteDataStore>> privateStores;
};

} // namespace sorvane
