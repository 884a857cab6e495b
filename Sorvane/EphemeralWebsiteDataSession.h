#pragma once
// Website data that lives only as long as this object: an in-memory network
// session of its own that shares no cookie, storage or cache with any other
// store, for pages that must not act as the person. What it gathered is
// removed when it goes. Main thread only.
#include "Sorvane/BrowsingMode.h"
#include "Sorvane/WebsiteDataStorePolicy.h"

#include <memory>
#include <string>

namespace sorvane {

class EphemeralWebsiteDataSession {
public:
  EphemeralWebsiteDataSession();
  explicit EphemeralWebsiteDataSession(std::shared_ptr<WebsiteDataBackend> backend);
  ~EphemeralWebsiteDataSession();
  EphemeralWebsiteDataSession(const EphemeralWebsiteDataSession&) = delete;
  EphemeralWebsiteDataSession& operator=(const EphemeralWebsiteDataSession&) = delete;

  // What a page is built with to browse on this session's store.
  WebsiteDataStorePolicy& policy() { return policy_; }
  const BrowsingMode& mode() const { return mode_; }
  const std::shared_ptr<WebsiteDataStore>& store() const { return store_; }
  // Every connection of the session goes through the proxy, loopback included.
  void sendEveryConnectionThrough(const std::string& proxyURL);

private:
  WebsiteDataStorePolicy policy_;
  BrowsingMode mode_;
  std::shared_ptr<WebsiteDataStore> store_;
};

} // namespace sorvane
