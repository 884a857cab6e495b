#include "window/BrowserAdBlockSheet.h"

#include "contentblocking/screen/TalvoAdBlockView.h"
#include "language/AppLanguage.h"
#include "sitesettings/UserAgentSettings.h"

BrowserAdBlockSheet::BrowserAdBlockSheet(BrowserAdBlockSheetInputs in) : inputs(std::move(in)) {
  inputs.host.panels.registry().add<TalvoAdBlockView>(
      BrowserPanel::adBlock, {
                                 .make = [this] { return std::make_unique<TalvoAdBlockView>(values(), actions()); },
                                 .update = [this](TalvoAdBlockView& view) { view.update(values()); },
                                 // Opened for another scope: a fresh screen.
                                 .isCurrent = [this](const TalvoAdBlockView& view) { return view.scope() == scope_; },
                             });
  auto follow = [this] { inputs.host.panels.updateShown(); };
  connections.add(inputs.contentBlocking.stateChanged.connect(follow));
  connections.add(inputs.contentBlocking.downloadingSubscriptionIDsChanged.connect(follow));
  connections.add(inputs.contentBlocking.rulesFailed.connect([this] {
    if (auto* view = inputs.host.panels.shown<TalvoAdBlockView>(BrowserPanel::adBlock))
      view->showToast(AppLanguage::localized("adBlock.compileFailed"));
  }));
}

BrowserAdBlockSheet::~BrowserAdBlockSheet() = default;

TalvoAdBlockValues BrowserAdBlockSheet::values() const {
  const auto url = scope_ ? std::optional(scope_->url) : std::nullopt;
  return TalvoAdBlockValues{
      .state = inputs.contentBlocking.state(),
      .selection = inputs.contentBlocking.selection(url),
      .scope = scope_,
      .downloadingIDs = inputs.contentBlocking.downloadingSubscriptionIDs(),
  };
}

TalvoAdBlockActions BrowserAdBlockSheet::actions() {
  // Each action reads the scope when it runs, not when the screen was made.
  auto& contentBlocking = inputs.contentBlocking;
  return TalvoAdBlockActions{
      .setEnabled = [this, &contentBlocking](bool value) { contentBlocking.setEnabled(value, scope_); },
      .setBuiltInEnabled = [this, &contentBlocking](bool value) { contentBlocking.setUsesBuiltInRules(value, scope_); },
      .saveCustomRules = [&contentBlocking](std::string text) { contentBlocking.setCustomRules(std::move(text)); },
      .setSubscription = [this, &contentBlocking](const std::string& id,
                                                  bool value) { contentBlocking.setSubscription(id, value, scope_); },
      .updateSubscriptions =
          [&contentBlocking](const std::set<std::string>& ids) { contentBlocking.downloadSubscriptions(ids); },
      .cancelSubscriptionUpdates =
          [&contentBlocking](const std::set<std::string>& ids) { contentBlocking.cancelSubscriptionDownloads(ids); },
      .addSubscription =
          [this, &contentBlocking](const std::string& name, const foundation::URL& url) {
            const std::string id = contentBlocking.addSubscription(name, url);
            contentBlocking.setSubscription(id, true, scope_);
          },
      .removeSubscription = [&contentBlocking](const std::string& id) { contentBlocking.removeSubscription(id); },
      .dismiss = [this] { closeAdBlock(); },
  };
}

void BrowserAdBlockSheet::showAdBlock() {
  scope_.reset();
  inputs.host.panels.dropIfStale(BrowserPanel::adBlock);
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::moreMenu);
    state.show(BrowserPanel::adBlock);
  });
}

void BrowserAdBlockSheet::showSiteAdBlock(const foundation::URL& url) {
  const auto siteKey = UserAgentScope::domainFor(url);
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
  scope_.reset();
}
