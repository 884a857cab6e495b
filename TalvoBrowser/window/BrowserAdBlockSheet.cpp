#include "window/BrowserAdBlockSheet.h"

#include "contentblocking/screen/TalvoAdBlockView.h"
#include "language/AppLanguage.h"
#include "sitesettings/UserAgentSettings.h"

BrowserAdBlockSheet::BrowserAdBlockSheet(BrowserAdBlockSheetInputs in) : inputs(std::move(in)) {
  inputs.panels.registry().add<TalvoAdBlockView>(
      BrowserPanel::adBlock, {
                                 .make = [this] { return std::make_unique<TalvoAdBlockView>(values(), actions()); },
                                 .update = [this](TalvoAdBlockView& view) { view.update(values()); },
                                 // Opened for another scope: a fresh screen.
                                 .isCurrent = [this](const TalvoAdBlockView& view) { return view.scope() == scope_; },
                             });
  auto follow = [this] { inputs.panels.updateShown(); };
  connections.push_back(inputs.workspace.contentBlocking().stateChanged.connect(follow));
  connections.push_back(inputs.workspace.contentBlocking().downloadingSubscriptionIDsChanged.connect(follow));
  connections.push_back(inputs.workspace.contentBlocking().rulesFailed.connect([this] {
    if (auto* view = dynamic_cast<TalvoAdBlockView*>(inputs.panels.shownPanel(BrowserPanel::adBlock)))
      view->showToast(AppLanguage::localized("adBlock.compileFailed"));
  }));
}

BrowserAdBlockSheet::~BrowserAdBlockSheet() {
  for (auto& connection : connections) connection.disconnect();
}

TalvoAdBlockValues BrowserAdBlockSheet::values() const {
  const auto url = scope_ ? std::optional(scope_->url) : std::nullopt;
  return TalvoAdBlockValues{
      .state = inputs.workspace.contentBlocking().state(),
      .selection = inputs.workspace.contentBlocking().selection(url),
      .scope = scope_,
      .downloadingIDs = inputs.workspace.contentBlocking().downloadingSubscriptionIDs(),
  };
}

TalvoAdBlockActions BrowserAdBlockSheet::actions() {
  // Each action reads the scope when it runs, not when the screen was made.
  auto& workspace = inputs.workspace;
  return TalvoAdBlockActions{
      .setEnabled = [this, &workspace](bool value) { workspace.contentBlocking().setEnabled(value, scope_); },
      .setBuiltInEnabled = [this, &workspace](bool value) { workspace.contentBlocking().setUsesBuiltInRules(value, scope_); },
      .saveCustomRules = [&workspace](const std::string& text) { workspace.contentBlocking().setCustomRules(text); },
      .setSubscription = [this, &workspace](const std::string& id,
                                            bool value) { workspace.contentBlocking().setSubscription(id, value, scope_); },
      .updateSubscriptions =
          [&workspace](const std::set<std::string>& ids) { workspace.contentBlocking().downloadSubscriptions(ids); },
      .cancelSubscriptionUpdates =
          [&workspace](const std::set<std::string>& ids) { workspace.contentBlocking().cancelSubscriptionDownloads(ids); },
      .addSubscription =
          [this, &workspace](const std::string& name, const foundation::URL& url) {
            const std::string id = workspace.contentBlocking().addSubscription(name, url);
            workspace.contentBlocking().setSubscription(id, true, scope_);
          },
      .removeSubscription = [&workspace](const std::string& id) { workspace.contentBlocking().removeSubscription(id); },
      .dismiss = [this] { closeAdBlock(); },
  };
}

void BrowserAdBlockSheet::showAdBlock() {
  scope_.reset();
  inputs.panels.dropIfStale(BrowserPanel::adBlock);
  inputs.updatePresentation([](BrowserPresentationState& state) {
    state.isShowingMoreMenu = false;
    state.isShowingAdBlock = true;
  });
}

void BrowserAdBlockSheet::showSiteAdBlock(const foundation::URL& url) {
  const auto siteKey = UserAgentScope::domainFor(url);
  if (!siteKey) return;
  scope_ = AdBlockScope{*siteKey, url};
  inputs.panels.dropIfStale(BrowserPanel::adBlock);
  inputs.updatePresentation([](BrowserPresentationState& state) {
    state.isShowingSiteControls = false;
    state.isShowingAdBlock = true;
  });
}

void BrowserAdBlockSheet::closeAdBlock() {
  inputs.updatePresentation([](BrowserPresentationState& state) { state.isShowingAdBlock = false; });
  scope_.reset();
}
