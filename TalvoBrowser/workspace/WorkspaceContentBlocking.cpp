// Content-blocking settings of the window: scoped changes, filter-list
// downloads, and the compiled rules handed to every page.
#include "workspace/WorkspaceContentBlocking.h"

#include "browser-model/UnicodeText.h"
#include "contentblocking/AdBlockCustomRulesFile.h"
#include "contentblocking/AdBlockDownloadOutcome.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockRuleCompileQueue.h"
#include "contentblocking/AdBlockSubscriptionAddress.h"
#include "contentblocking/AdBlockSubscriptionDownloads.h"
#include "foundation/AsciiText.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/UserAgentSettings.h"

namespace {

// No address gives no key, so the state is then asked without a site.
std::optional<std::string> siteKey(const std::optional<foundation::URL>& url) {
  return url ? UserAgentScope::domainFor(*url) : std::nullopt;
}

std::optional<std::string> domainOf(const std::optional<AdBlockScope>& scope) {
  return scope ? std::optional(scope->domain) : std::nullopt;
}

} // namespace

WorkspaceContentBlocking::WorkspaceContentBlocking(const runtime::HttpClient::Options& http, WorkspacePages pages)
    : pages(std::move(pages)), state_(AdBlockState::load(runtime::UserDefaults::standard())) {
  // Rules compile off the main thread.
  compiler = std::make_unique<AdBlockRuleCompileQueue>();
  // The generation goes up before the pages get the list, so a refusal during the hand-over
  // already counts against the new list in pageRulesFailed.
  compiler->signalCompiled().connect([this](const AdBlockRuleCompileQueue::RuleList& rules, bool reload) {
    rules_ = rules;
    ++rulesGeneration;
    this->pages.forEach([&](nembra::WebPageModel& page) { page.setContentBlockingRules(rules_, reload); });
    rulesChanged.emit();
  });
  downloads = std::make_unique<AdBlockSubscriptionDownloads>(http);
  downloads->signalFinished().connect(sigc::mem_fun(*this, &WorkspaceContentBlocking::downloadFinished));
  downloads->signalDownloadingChanged().connect([this] { downloadingSubscriptionIDsChanged.emit(); });
  // Requested last, once the compiled handler is connected, so the first result has a listener. It
  // asks for no page reload.
  compiler->request(state_, false);
}

// A window that closes leaves its rules on disk.
WorkspaceContentBlocking::~WorkspaceContentBlocking() { AdBlockCustomRulesFile::flush(); }

const std::set<std::string>& WorkspaceContentBlocking::downloadingSubscriptionIDs() const {
  return downloads->downloadingIDs();
}

bool WorkspaceContentBlocking::isCompiling() const { return compiler->isCompiling(); }

AdBlockSelection WorkspaceContentBlocking::selection(const std::optional<foundation::URL>& url) const {
  return state_.selection(siteKey(url));
}

void WorkspaceContentBlocking::setEnabled(bool enabled, const std::optional<AdBlockScope>& scope) {
  state_.setEnabled(enabled, domainOf(scope));
  applyChanges(true);
}

void WorkspaceContentBlocking::setUsesBuiltInRules(bool enabled, const std::optional<AdBlockScope>& scope) {
  state_.setUsesBuiltInRules(enabled, domainOf(scope));
  applyChanges(true);
}

// Unchanged text does not mark the rules file for writing, but applyChanges still runs, so the
// settings are saved and a compile is requested either way.
void WorkspaceContentBlocking::setCustomRules(std::string rules) {
  // A megabyte of rules is moved into the state, never copied.
  if (rules != state_.customRules) {
    state_.customRules = std::move(rules);
    customRulesUnwritten = true;
  }
  applyChanges(true);
}

void WorkspaceContentBlocking::setSubscription(const std::string& id, bool enabled,
                                               const std::optional<AdBlockScope>& scope) {
  // An id the state does not know changes nothing and starts no download.
  if (!state_.subscription(id)) return;
  if (!enabled) downloads->cancel({id});
  state_.setSubscriptionEnabled(id, enabled, domainOf(scope), scope ? siteKey(scope->url) : std::nullopt);
  applyChanges(true);
  // A list with cached rules is not fetched again when it is switched on. The download starts
  // after applyChanges, so the choice is already saved by then.
  if (enabled && !AdBlockRuleCache::hasCachedRules(id)) downloadSubscriptions({id});
}

// Each address is stored once: adding a known one returns the id of the existing list and leaves
// its name as it was. A new list gets a lowercase id, is saved, and then starts downloading.
std::string WorkspaceContentBlocking::addSubscription(std::string_view name, const foundation::URL& url) {
  // Outside input: only an http or https address with a host is ever stored.
  if (!isAdBlockSubscriptionAddress(url)) return {};
  for (const auto& s : state_.subscriptions)
    if (s.url == url) return s.id;
  std::string id = foundation::asciiLowercased(foundation::UUID().uuidString());
  AdBlockSubscription subscription;
  subscription.id = id;
  subscription.name = std::string(ostrel::text::trimmingWhiteSpace(name));
  subscription.url = url;
  state_.subscriptions.push_back(std::move(subscription));
  // The new list's rules are still to be downloaded, so this compile asks for no reload;
  // downloadFinished decides about one when the outcome is in.
  applyChanges(false);
  downloadSubscriptions({id});
  return id;
}

void WorkspaceContentBlocking::removeSubscription(const std::string& id) {
  const auto* subscription = state_.subscription(id);
  // Built-in lists can be switched off through setSubscription but not removed here.
  if (!subscription || subscription->isBuiltIn) return;
  downloads->cancel({id});
  state_.removeSubscription(id);
  AdBlockRuleCache::removeRules(id);
  applyChanges(true);
}

// Ids already downloading or not in the state are skipped, so asking twice starts one download.
// The start is marked in the state before the download begins, and stateChanged goes out once for
// the whole set. Nothing is saved here; the mark reaches the settings with a later applyChanges.
void WorkspaceContentBlocking::downloadSubscriptions(const std::set<std::string>& ids) {
  bool changed = false;
  for (const auto& id : ids) {
    if (downloads->downloadingIDs().contains(id)) continue;
    const auto* subscription = state_.subscription(id);
    if (!subscription) continue;
    markDownloadStarted(state_, id);
    changed = true;
    downloads->start(id, subscription->url.string());
  }
  if (changed) stateChanged.emit();
}

void WorkspaceContentBlocking::cancelSubscriptionDownloads(const std::set<std::string>& ids) { downloads->cancel(ids); }

void WorkspaceContentBlocking::downloadFinished(const std::string& id, const AdBlockDownloadOutcome& outcome) {
  // A list can be removed while its download runs; an outcome that arrives afterwards is dropped.
  if (!state_.subscription(id)) return;
  const bool reload =
      applyDownloadOutcome(state_, id, outcome, foundation::Date::now().timeIntervalSinceReferenceDate());
  // The outcome is saved and a compile requested whatever its kind, but a cancelled download does
  // not reload the pages. The failure signal comes last, when listeners can already read the
  // updated state.
  applyChanges(reload && outcome.kind != AdBlockDownloadOutcome::Kind::cancelled);
  if (outcome.kind == AdBlockDownloadOutcome::Kind::failed) downloadFailed.emit(id, outcome.message);
}

void WorkspaceContentBlocking::pageRulesFailed() {
  // If three pages refuse the list of generation 4, the first call stores 4 and emits, and the
  // other two return here. The list of generation 5 can then be reported anew.
  if (reportedFailure == rulesGeneration) return;
  reportedFailure = rulesGeneration;
  rulesFailed.emit();
}

// The end of each settings change. Subscription caches are reconciled first, so the saved settings
// and the compile request use the same state. stateChanged goes out before the compile is
// requested, so listeners learn of the new rules themselves only later, through rulesChanged.
void WorkspaceContentBlocking::applyChanges(bool reload) {
  state_.reconcileSubscriptionCaches();
  auto& defaults = runtime::UserDefaults::standard();
  // The rules file is written when its text changed, the first time with what
  // this window holds; a switch rewrites the small settings value alone.
  if (customRulesUnwritten) {
    state_.saveCustomRules(defaults);
    customRulesUnwritten = false;
  }
  state_.saveSettings(defaults);
  stateChanged.emit();
  compiler->request(state_, reload);
}
