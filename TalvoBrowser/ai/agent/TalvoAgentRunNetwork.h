#pragma once
// What the hidden pages of one agent run browse on: website data of their
// own (in memory, gone with the run) and the connection guard their network
// session sends every connection through. The person's sessions are never
// touched. Main thread only.
#include "Sorvane/EphemeralWebsiteDataSession.h"
#include "ai/agent/TalvoAgentConnectionGuard.h"
#include "ai/agent/TalvoAgentNetworkGuard.h"

class TalvoAgentRunNetwork {
public:
  explicit TalvoAgentRunNetwork(talvoagent::NetworkGuard guard);
  TalvoAgentRunNetwork(const TalvoAgentRunNetwork&) = delete;
  TalvoAgentRunNetwork& operator=(const TalvoAgentRunNetwork&) = delete;

  sorvane::EphemeralWebsiteDataSession& data() { return websiteData; }
  TalvoAgentConnectionGuard& connections() { return connectionGuard; }
  // False when the guard could not listen: then nothing is loaded at all.
  bool isGuarded() const { return guarded; }

private:
  // The guard outlives the session that sends connections to it.
  TalvoAgentConnectionGuard connectionGuard;
  sorvane::EphemeralWebsiteDataSession websiteData;
  bool guarded = false;
};
