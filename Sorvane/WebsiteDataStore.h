#pragma once
// One website data store: a WebKit network session (cookies, storage, caches).
// Pages built on the same store share their data; a store without a session
// stands in for the engine in tests of the policy.
#include "runtime/GLibOwnership.h"

#include <webkit/webkit.h>

namespace sorvane {

class WebsiteDataStore {
public:
  WebsiteDataStore() = default;
  explicit WebsiteDataStore(runtime::GObjectRef<WebKitNetworkSession> session, bool persistent)
      : session(std::move(session)), persistent(persistent) {}
  WebsiteDataStore(const WebsiteDataStore&) = delete;
  WebsiteDataStore& operator=(const WebsiteDataStore&) = delete;

  WebKitNetworkSession* networkSession() const { return session.get(); }
  bool isPersistent() const { return persistent; }

private:
  runtime::GObjectRef<WebKitNetworkSession> session;
  bool persistent = false;
};

} // namespace sorvane
