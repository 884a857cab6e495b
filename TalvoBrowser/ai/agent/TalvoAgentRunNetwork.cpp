#include "ai/agent/TalvoAgentRunNetwork.h"

TalvoAgentRunNetwork::TalvoAgentRunNetwork(talvoagent::NetworkGuard guard) : connectionGuard(std::move(guard)) {
  const auto proxy = connectionGuard.proxyURL();
  if (!proxy) return;
  // No host goes around the guard, loopback included.
  websiteData.sendEveryConnectionThrough(*proxy);
  guarded = true;
}
