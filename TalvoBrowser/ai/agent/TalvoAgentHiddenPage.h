#pragma once
// The page the browsing agent opens links in. It browses on website data of
// its own (in memory, gone with the agent's run), so nothing the person's cookies,
// storage or cache would grant reaches it; downloads are refused before a
// byte is written; every navigation (the requested one, each redirect hop,
// and any the page starts itself) passes the network guard first, then the
// agent's hop question (which may ask the person), and is reported as a
// visit. Every connection it makes, its sub-requests included, goes through
// the run's connection guard; one refused for the page itself refuses the
// load. Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ai/agent/TalvoAgentNetworkGuard.h"
#include "ai/agent/TalvoAgentRunNetwork.h"
#include "ai/agent/TalvoAgentWebPage.h"
#include "runtime/GLibOwnership.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitDownload WebKitDownload;

class TalvoAgentHiddenPage final : public TalvoAgentWebPage {
public:
  using VisitHandler = std::function<void(const TalvoAgentVisit&)>;

  // Addresses the main frame may go to in one load the agent asked for, its
  // redirect hops and the page's own navigations included; later ones are refused.
  static constexpr int maximumNavigationsPerLoad = 20;
  // Navigations waiting for their name to resolve; more are refused.
  static constexpr std::size_t maximumPendingDecisions = 8;

  // Pages of one run may share its data; nothing else does. An empty askHop lets every hop the guard allows go on.
  TalvoAgentHiddenPage(std::shared_ptr<TalvoAgentRunNetwork> network, talvoagent::NetworkGuard guard,
                       VisitHandler onVisit, TalvoAgentHopQuestion askHop = {});
  ~TalvoAgentHiddenPage() override;

  void load(const foundation::URL& url) override;
  void prepareForDestruction() override;
  TalvoAgentPageRefusal refusal() const override { return refused; }
  bool isLoading() const override;

  // The engine's hooks.
  bool decideNavigation(WebKitPolicyDecision* decision, const std::optional<foundation::URL>& target);
  void downloadStarted(WebKitDownload* download);
  void responseBecameDownload(const std::optional<foundation::URL>& url);
  void mainFrameWent(const std::optional<foundation::URL>& url);
  void mainFrameCommitted() { committed = true; }
  void connectionRefused(const TalvoAgentConnectionRefusal& refusal);

private:
  void refuse(TalvoAgentPageRefusal refusal, const std::optional<foundation::URL>& target);
  void settle(WebKitPolicyDecision* decision, const foundation::URL& target, talvoagent::NetworkGuard::Verdict verdict);
  // The guard let the navigation through: the hop question decides. True: the decision is taken care of.
  bool askAboutHop(WebKitPolicyDecision* decision, const foundation::URL& target, bool kept);
  void hopAnswered(WebKitPolicyDecision* decision, const foundation::URL& target, TalvoAgentHop kind, bool allowed);
  // The kept decision, taken out of those waiting; null when it no longer waits.
  runtime::GObjectRef<WebKitPolicyDecision> takePending(WebKitPolicyDecision* decision);

  std::shared_ptr<TalvoAgentRunNetwork> network;
  talvoagent::NetworkGuard guard;
  VisitHandler onVisit;
  TalvoAgentHopQuestion askHop;
  TalvoAgentPageRefusal refused = TalvoAgentPageRefusal::none;
  int navigations = 0;
  // The page the load asked for arrived: later navigations are the page's own.
  bool committed = false;
  std::optional<foundation::URL> lastVisit;
  std::vector<runtime::GObjectRef<WebKitPolicyDecision>> pending;
  runtime::GObjectRef<GCancellable> lookups;
  std::vector<gulong> handlers;
  bool gone = false;
  runtime::ScopedConnection refusals;
  runtime::LifetimeToken lifetime;
};
