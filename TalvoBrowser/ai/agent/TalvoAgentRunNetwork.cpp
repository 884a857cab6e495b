#include "ai/agent/TalvoAgentRunNetwork.h"

#include <webkit/webkit.h>

TalvoAgentRunNetwork::TalvoAgentRunNetwork(talvoagent::NetworkGuard guard) : connectionGuard(std::move(guard)) {
  const auto proxy = connectionGuard.proxyURL();
  if (!proxy) return;
  // No host goes around the guard, loopback included.
  const char* const everyHost[] = {nullptr};
  auto* settings = webkit_network_proxy_settings_new(proxy->c_str(), everyHost);
  webkit_network_session_set_proxy_settings(websiteData.store()->networkSession(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                            settings);
  webkit_network_proxy_settings_free(settings);
  guarded = true;
}
