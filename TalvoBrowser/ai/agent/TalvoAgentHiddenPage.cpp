#include "ai/agent/TalvoAgentHiddenPage.h"

#include <webkit/webkit.h>

#include <algorithm>

#include "Sorvane/SessionCookies.h"
#include "nembra/UrlText.h"
#include "nembra/WebDownloads.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebViewOperations.h"

namespace {

TalvoAgentHiddenPage* hiddenPage(gpointer data) { return static_cast<TalvoAgentHiddenPage*>(data); }

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  // Responses the page cannot show were already turned into downloads, which the session refuses.
  const auto kind = nembra::policyDecisionKind(type);
  if (kind == nembra::PolicyDecisionKind::response) return FALSE;
  if (kind == nembra::PolicyDecisionKind::newWindow) {
    nembra::ignoreDecision(decision);
    return TRUE;
  }
  const auto target = nembra::navigationTarget(nembra::navigationOfDecision(decision));
  return hiddenPage(data)->decideNavigation(decision, target);
}

// Only the main frame reports loads: its starts and redirects are the page's visits.
void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (nembra::isLoadStartOrRedirect(event)) hiddenPage(data)->mainFrameWent(nembra::viewAddress(view));
  if (nembra::isLoadCommitted(event)) hiddenPage(data)->mainFrameCommitted();
}

// A main-frame response turned into a download ends the load at once, and the
// session may report the download only after the run looked at the page.
gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingURI, GError* error, gpointer data) {
  if (nembra::isLoadInterruptedByPolicy(error))
    hiddenPage(data)->responseBecameDownload(nembra::urlFromEngine(failingURI));
  return FALSE;
}

void downloadStarted(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
  hiddenPage(data)->downloadStarted(download);
}

// A download that got this far is stopped before it has anywhere to write.
gboolean decideDestination(WebKitDownload* download, gchar*, gpointer) {
  nembra::cancelDownload(download);
  return TRUE;
}

// Held by the session for its whole life, past the page: a download that starts
// after the page went still never gets anywhere to write.
void cancelEveryDownload(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(decideDestination), nullptr);
  nembra::cancelDownload(download);
}

// Addresses that carry their document with them and reach no server.
bool isSelfContained(const foundation::URL& url) {
  const auto scheme = url.lowercasedScheme().value_or("");
  return scheme == "about" || scheme == "data" || scheme == "blob";
}

} // namespace

TalvoAgentHiddenPage::TalvoAgentHiddenPage(std::shared_ptr<TalvoAgentRunNetwork> runNetwork,
                                           talvoagent::NetworkGuard networkGuard, VisitHandler visits,
                                           TalvoAgentHopQuestion hopQuestion)
    : network(std::move(runNetwork)), guard(std::move(networkGuard)), onVisit(std::move(visits)),
      askHop(std::move(hopQuestion)), lookups(runtime::GObjectRef<GCancellable>::adopt(g_cancellable_new())) {
  // No user scripts, site preferences, sign-in answers or download handler of the person's.
  auto& data = network->data();
  auto model = std::make_shared<nembra::WebPageModel>(data.mode(), data.policy(), 100, false, false);
  // In no window, the page keeps the swipe back off (nembra::WebPageModel), so a page
  // navigating itself cannot take the browser down.
  WebKitWebView* view = model->webView();
  handlers.push_back(g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), this));
  handlers.push_back(g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), this));
  handlers.push_back(g_signal_connect(view, "load-failed", G_CALLBACK(loadFailed), this));
  auto* session = sorvane::networkSessionOf(view);
  handlers.push_back(g_signal_connect(session, "download-started", G_CALLBACK(::downloadStarted), this));
  // Once per session: a download cancelled twice takes the engine down.
  if (!g_object_get_data(G_OBJECT(session), "talvo-agent-downloads-cancelled")) {
    g_object_set_data(G_OBJECT(session), "talvo-agent-downloads-cancelled", GINT_TO_POINTER(1));
    g_signal_connect(session, "download-started", G_CALLBACK(cancelEveryDownload), nullptr);
  }
  // The run's connection guard asks every connection for its secret: the page answers, nobody is asked.
  model->signIn().answerProxyWith(std::string(TalvoAgentConnectionGuard::proxyUser),
                                  network->connections().proxySecret());
  own(std::move(model));
  refusals = network->connections().refused().connect(
      [this](const TalvoAgentConnectionRefusal& refusal) { connectionRefused(refusal); });
}

TalvoAgentHiddenPage::~TalvoAgentHiddenPage() {
  prepareForDestruction();
  own(nullptr);
}

void TalvoAgentHiddenPage::prepareForDestruction() {
  if (gone) return;
  gone = true;
  lifetime.end();
  refusals.reset();
  g_cancellable_cancel(lookups.get());
  // A decision dropped without an answer would let its navigation go on.
  for (auto& decision : std::exchange(pending, {})) nembra::ignoreDecision(decision.get());
  if (auto* model = page()) {
    WebKitWebView* view = model->webView();
    g_signal_handlers_disconnect_by_data(view, this);
    g_signal_handlers_disconnect_by_data(sorvane::networkSessionOf(view), this);
    handlers.clear();
    model->prepareForDestruction();
  }
  onVisit = nullptr;
  askHop = nullptr;
}

void TalvoAgentHiddenPage::load(const foundation::URL& url) {
  if (gone) return;
  refused = TalvoAgentPageRefusal::none;
  navigations = 0;
  committed = false;
  // Without its connection guard the page would browse unchecked.
  if (!network->isGuarded()) return refuse(TalvoAgentPageRefusal::unknownAddress, url);
  TalvoAgentWebPage::load(url);
}

bool TalvoAgentHiddenPage::isLoading() const { return !pending.empty() || TalvoAgentWebPage::isLoading(); }

void TalvoAgentHiddenPage::refuse(TalvoAgentPageRefusal refusal, const std::optional<foundation::URL>& target) {
  // The first refusal of a load is the one the agent hears of.
  const bool first = refused == TalvoAgentPageRefusal::none;
  if (first) refused = refusal;
  if (first && target && onVisit) onVisit({*target, true});
}

bool TalvoAgentHiddenPage::decideNavigation(WebKitPolicyDecision* decision,
                                            const std::optional<foundation::URL>& target) {
  auto refuseNow = [&](TalvoAgentPageRefusal refusal) {
    refuse(refusal, target);
    nembra::ignoreDecision(decision);
    return true;
  };
  if (gone || !target) return refuseNow(TalvoAgentPageRefusal::unknownAddress);
  if (isSelfContained(*target)) return false;
  if (!nembra::isWebURL(*target)) return refuseNow(TalvoAgentPageRefusal::unknownAddress);
  // A page that keeps navigating itself is stopped, not followed.
  if (navigations >= maximumNavigationsPerLoad) return refuseNow(TalvoAgentPageRefusal::tooManyNavigations);
  if (const auto verdict = guard.immediateVerdict(*target)) {
    if (*verdict == talvoagent::NetworkGuard::Verdict::allowed) return askAboutHop(decision, *target, false);
    return refuseNow(*verdict == talvoagent::NetworkGuard::Verdict::local ? TalvoAgentPageRefusal::localNetwork
                                                                          : TalvoAgentPageRefusal::unknownAddress);
  }
  if (pending.size() >= maximumPendingDecisions) return refuseNow(TalvoAgentPageRefusal::tooManyNavigations);
  // A name: the navigation waits until its addresses are known.
  pending.push_back(runtime::GObjectRef<WebKitPolicyDecision>::retain(decision));
  guard.judge(*target, lookups.get(), [this, decision, url = *target](talvoagent::NetworkGuard::Verdict verdict) {
    settle(decision, url, verdict);
  });
  return true;
}

runtime::GObjectRef<WebKitPolicyDecision> TalvoAgentHiddenPage::takePending(WebKitPolicyDecision* decision) {
  const auto found =
      std::find_if(pending.begin(), pending.end(), [&](const auto& each) { return each.get() == decision; });
  if (gone || found == pending.end()) return {};
  auto kept = std::move(*found);
  pending.erase(found);
  return kept;
}

void TalvoAgentHiddenPage::settle(WebKitPolicyDecision* decision, const foundation::URL& target,
                                  talvoagent::NetworkGuard::Verdict verdict) {
  // Still waiting: the hop question has its turn.
  if (verdict == talvoagent::NetworkGuard::Verdict::allowed && !gone) {
    askAboutHop(decision, target, true);
    return;
  }
  const auto kept = takePending(decision);
  if (!kept) return;
  refuse(verdict == talvoagent::NetworkGuard::Verdict::local ? TalvoAgentPageRefusal::localNetwork
                                                             : TalvoAgentPageRefusal::unknownAddress,
         target);
  nembra::ignoreDecision(decision);
}

bool TalvoAgentHiddenPage::askAboutHop(WebKitPolicyDecision* decision, const foundation::URL& target, bool kept) {
  if (!askHop) {
    if (kept) hopAnswered(decision, target, TalvoAgentHop::ofTheLoad, true);
    return kept;
  }
  if (!kept) {
    if (pending.size() >= maximumPendingDecisions) {
      refuse(TalvoAgentPageRefusal::tooManyNavigations, target);
      nembra::ignoreDecision(decision);
      return true;
    }
    pending.push_back(runtime::GObjectRef<WebKitPolicyDecision>::retain(decision));
  }
  // Before the page arrives every navigation is a redirect of the load (the
  // page is new for each load, with no document of its own yet); the engine
  // does not tell its frames' navigations from the page's own after that.
  const auto kind = committed ? TalvoAgentHop::ofThePage : TalvoAgentHop::ofTheLoad;
  // The answer may come at once, inside this call, or once the person has chosen.
  askHop(target, kind, lifetime.guard([this, decision, target, kind](bool allowed) {
    hopAnswered(decision, target, kind, allowed);
  }));
  return true;
}

void TalvoAgentHiddenPage::hopAnswered(WebKitPolicyDecision* decision, const foundation::URL& target,
                                       TalvoAgentHop kind, bool allowed) {
  const auto kept = takePending(decision);
  if (!kept) return;
  if (allowed) return nembra::useDecision(decision);
  nembra::ignoreDecision(decision);
  // A hop of the load ends it; a frame or a later navigation refused leaves the page that arrived.
  if (kind == TalvoAgentHop::ofTheLoad) return refuse(TalvoAgentPageRefusal::declined, target);
  if (onVisit) onVisit({target, true});
}

void TalvoAgentHiddenPage::mainFrameWent(const std::optional<foundation::URL>& url) {
  if (gone) return;
  ++navigations;
  // The engine may report one start twice.
  if (!url || url == lastVisit) return;
  lastVisit = url;
  if (onVisit) onVisit({*url, false});
}

void TalvoAgentHiddenPage::connectionRefused(const TalvoAgentConnectionRefusal& refusal) {
  auto* model = page();
  if (gone || !model) return;
  // A sub-request refused leaves the page as it is; the page's own address refuses the load.
  const auto current = nembra::viewAddress(model->webView());
  if (!current || talvoagent::hostWithoutBrackets(current->lowercasedHost().value_or("")) != refusal.host ||
      talvoagent::portOf(*current) != refusal.port)
    return;
  refuse(refusal.local ? TalvoAgentPageRefusal::localNetwork : TalvoAgentPageRefusal::unknownAddress, current);
}

void TalvoAgentHiddenPage::responseBecameDownload(const std::optional<foundation::URL>& url) {
  if (!gone) refuse(TalvoAgentPageRefusal::download, url);
}

void TalvoAgentHiddenPage::downloadStarted(WebKitDownload* download) {
  // The session is this page's alone: every download on it is the agent's, and
  // the session's own handler (cancelEveryDownload) stops it after this one.
  refuse(TalvoAgentPageRefusal::download, nembra::downloadAddress(download));
}
