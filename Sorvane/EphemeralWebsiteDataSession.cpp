#include "Sorvane/EphemeralWebsiteDataSession.h"

#include "Sorvane/EngineWebsiteDataBackend.h"

namespace sorvane {

EphemeralWebsiteDataSession::EphemeralWebsiteDataSession()
    : EphemeralWebsiteDataSession(EngineWebsiteDataBackend::shared()) {}

EphemeralWebsiteDataSession::EphemeralWebsiteDataSession(std::shared_ptr<WebsiteDataBackend> backend)
    : policy_(std::move(backend)), mode_(BrowsingMode::privateSession(foundation::UUID::random())),
      store_(policy_.dataStore(mode_)) {}

EphemeralWebsiteDataSession::~EphemeralWebsiteDataSession() {
  if (const auto& id = mode_.privateSessionID()) policy_.endPrivateSession(*id);
}

} // namespace sorvane
