/*
 * Links the content-blocking screen to the workspace's settings. One optional scope decides what
 * is edited: empty means the global settings, otherwise one site. The screen's requests go to the
 * workspace, and its change signals come back as fresh values for the screen. The scope is set
 * before the panel is shown and cleared after it is hidden.
 */
#include "window/BrowserAdBlockSheet.h"

#include "contentblocking/screen/TalvoAdBlockView.h"
#include "language/AppLanguage.h"
#include "sitesettings/UserAgentSettings.h"

BrowserAdBlockSheet::BrowserAdBlockSheet(BrowserAdBlockSheetInputs in) : inputs(std::move(in)) {
  inputs.host.panels.registry().add<TalvoAdBlockView>(
      BrowserPanel::adBlock,
      {
          .make =
              [this] { return std::make_unique<TalvoAdBlockView>(values(), static_cast<TalvoAdBlockOwner&>(*this)); },
          .update = [this](TalvoAdBlockView& view) { view.update(values()); },
          // Opened for another scope: a fresh screen.
          .isCurrent = [this](const TalvoAdBlockView& view) { return view.scope() == scope_; },
      });
  // Both signals change something that values() reads, so one closure serves them.
  auto follow = [this] { inputs.host.panels.updateShown(); };
  connections.add(inputs.contentBlocking.stateChanged.connect(follow));
  connections.add(inputs.contentBlocking.downloadingSubscriptionIDsChanged.connect(follow));
  connections.add(inputs.contentBlocking.rulesFailed.connect([this] {
    // A failure is not part of values(), so it goes straight to the view, and is dropped when none
    // is shown.
    if (auto* view = inputs.host.panels.shown<TalvoAdBlockView>(BrowserPanel::adBlock))
      view->showToast(AppLanguage::localized("adBlock.compileFailed"));
  }));
}

BrowserAdBlockSheet::~BrowserAdBlockSheet() = default;

TalvoAdBlockValues BrowserAdBlockSheet::values() const {
  // Without a scope the selection is asked for with no address.
  const auto url = scope_ ? std::optional(scope_->url) : std::nullopt;
  return TalvoAdBlockValues{
      .state = inputs.contentBlocking.state(),
      .selection = inputs.contentBlocking.selection(url),
      .scope = scope_,
      .downloadingIDs = inputs.contentBlocking.downloadingSubscriptionIDs(),
  };
}

void BrowserAdBlockSheet::setEnabled(bool on) { inputs.contentBlocking.setEnabled(on, scope_); }

void BrowserAdBlockSheet::setBuiltInEnabled(bool on) { inputs.contentBlocking.setUsesBuiltInRules(on, scope_); }

// Carries no scope, even from a site's screen; the same holds for downloading, cancelling and
// removing subscriptions.
void BrowserAdBlockSheet::saveCustomRules(std::string text) { inputs.contentBlocking.setCustomRules(std::move(text)); }

void BrowserAdBlockSheet::setSubscription(const std::string& id, bool on) {
  inputs.contentBlocking.setSubscription(id, on, scope_);
}

void BrowserAdBlockSheet::updateSubscriptions(const std::set<std::string>& ids) {
  inputs.contentBlocking.downloadSubscriptions(ids);
}

void BrowserAdBlockSheet::cancelSubscriptionUpdates(const std::set<std::string>& ids) {
  inputs.contentBlocking.cancelSubscriptionDownloads(ids);
}

void BrowserAdBlockSheet::addSubscription(const std::string& title, const foundation::URL& url) {
  const std::string id = inputs.contentBlocking.addSubscription(title, url);
  // The new list is switched on for the scope in force: from a site's screen, that site is passed.
  inputs.contentBlocking.setSubscription(id, true, scope_);
}

void BrowserAdBlockSheet::removeSubscription(const std::string& id) { inputs.contentBlocking.removeSubscription(id); }

void BrowserAdBlockSheet::dismiss() { closeAdBlock(); }

void BrowserAdBlockSheet::showAdBlock() {
  // Cleared before the stale check, because isCurrent compares the screen's scope with this one. A
  // screen left from a site no longer matches.
  scope_.reset();
  inputs.host.panels.dropIfStale(BrowserPanel::adBlock);
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::moreMenu);
    state.show(BrowserPanel::adBlock);
  });
}

void BrowserAdBlockSheet::showSiteAdBlock(const foundation::URL& url) {
  const auto siteKey = UserAgentScope::domainFor(url);
  // Returns before anything changes, so the site controls stay open.
  if (!siteKey) return;
  scope_ = AdBlockScope{*siteKey, url};
  inputs.host.panels.dropIfStale(BrowserPanel::adBlock);
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::siteControls);
    state.show(BrowserPanel::adBlock);
  });
}

void BrowserAdBlockSheet::closeAdBlock() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::adBlock); });
  // Cleared first, an update during the hide could give a site's screen the global values.
  scope_.reset();
}
