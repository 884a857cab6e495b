/*
 * Opens a private session under a random UUID when constructed and ends it when destroyed, using a
 * policy of its own.
 */
#include "Sorvane/EphemeralWebsiteDataSession.h"

#include "Sorvane/EngineWebsiteDataBackend.h"

namespace sorvane {

EphemeralWebsiteDataSession::EphemeralWebsiteDataSession()
    : EphemeralWebsiteDataSession(EngineWebsiteDataBackend::shared()) {}

// Members initialise in declaration order: policy_ and mode_ must come before store_, which is
// made from both.
EphemeralWebsiteDataSession::EphemeralWebsiteDataSession(std::shared_ptr<WebsiteDataBackend> backend)
    : policy_(std::move(backend)), mode_(BrowsingMode::privateSession(foundation::UUID::random())),
      store_(policy_.dataStore(mode_)) {}

EphemeralWebsiteDataSession::~EphemeralWebsiteDataSession() {
  if (const auto& id = mode_.privateSessionID()) policy_.endPrivateSession(*id);
}

void EphemeralWebsiteDataSession::sendEveryConnectionThrough(const std::string& proxyURL) {
  // The array holds only its terminating null, so the list of exempt hosts is empty.
  const char* const noHostLeftOut[] = {nullptr};
  auto* settings = webkit_network_proxy_settings_new(proxyURL.c_str(), noHostLeftOut);
  webkit_network_session_set_proxy_settings(store_->networkSession(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
}

} // namespace sorvane
