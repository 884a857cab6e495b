/*
 * Opens the script manager panel and passes its requests on to the workspace's script operations.
 * Every opening goes through present(), which writes the scope and install address into the
 * window's presentation state, shows the panel and drops a view left from an earlier opening. The
 * view's contents are then built from that state by sheetInputs(), and the actions that depend on
 * a scope read it from the same place when they run.
 */
#include "window/BrowserUserScripts.h"

#include "userscripts/views/TalvoScriptsView.h"
#include "window/BrowserAddressEntry.h"

BrowserUserScripts::BrowserUserScripts(BrowserUserScriptsInputs in) : inputs(std::move(in)) {
  inputs.host.panels.registry().add<TalvoScriptsView>(
      BrowserPanel::userScripts,
      {
          .make =
              [this] {
                // Records which opening this view belongs to; isCurrent compares it with the
                // running count, so leaving it out would make the view look stale.
                madeFor = presentation;
                return std::make_unique<TalvoScriptsView>(sheetInputs(), static_cast<TalvoScriptsOwner&>(*this));
              },
          .update = [this](TalvoScriptsView& view) { view.update(sheetInputs()); },
          .isCurrent = [this](const TalvoScriptsView&) { return madeFor == presentation; },
      });
  // Changes to the stored scripts reach a manager that is already open; with none shown there is
  // nothing to do, since sheetInputs() reads the lists afresh when one is made.
  connections.add(inputs.userScripts.stateChanged.connect([this] {
    if (auto* view = inputs.host.panels.shown<TalvoScriptsView>(BrowserPanel::userScripts)) view->update(sheetInputs());
  }));
  connections.add(
      inputs.requests.requestedUserScriptURLChanged.connect([this] { presentRequestedUserScriptInstall(); }));
}

BrowserUserScripts::~BrowserUserScripts() = default;

TalvoScriptsInputs BrowserUserScripts::sheetInputs() const {
  const auto& state = inputs.host.presentation();
  return TalvoScriptsInputs{
      .scripts = inputs.userScripts.scripts(state.userScriptScope),
      .selection = inputs.userScripts.selection(state.userScriptScope),
      .scope = state.userScriptScope,
      .initialInstallURL = state.initialUserScriptURL,
  };
}

void BrowserUserScripts::setEnabled(const std::string& id, bool enabled) {
  inputs.userScripts.setEnabled(id, enabled, inputs.host.presentation().userScriptScope);
}

void BrowserUserScripts::resetDomainOverride() {
  // Without a scope the manager is showing all sites, so there is no site override to reset.
  if (const auto scope = inputs.host.presentation().userScriptScope) inputs.userScripts.reset(*scope);
}

void BrowserUserScripts::install(const UserScriptRecord& record) {
  inputs.userScripts.install(record, inputs.host.presentation().userScriptScope, true);
}

void BrowserUserScripts::save(const UserScriptRecord& record) { inputs.userScripts.update(record, true); }

void BrowserUserScripts::remove(const std::string& id) { inputs.userScripts.remove(id, true); }

void BrowserUserScripts::download(const foundation::URL& address, std::function<void(DownloadResult)> done) {
  inputs.userScripts.download(address, std::move(done));
}

void BrowserUserScripts::openURL(const foundation::URL& url) { inputs.host.address.openURLFromReader(url); }

void BrowserUserScripts::dismiss() { closeUserScripts(); }

void BrowserUserScripts::present(std::optional<UserScriptScope> scope, std::optional<foundation::URL> address) {
  // Must come before dropIfStale: if a view was made for opening 1, the count is now 2, isCurrent
  // answers false and the view is not reused with its old scope or address.
  ++presentation;
  inputs.host.updatePresentation([&](BrowserPresentationState& state) {
    state.userScriptScope = std::move(scope);
    state.initialUserScriptURL = std::move(address);
    state.show(BrowserPanel::userScripts);
  });
  inputs.host.panels.dropIfStale(BrowserPanel::userScripts);
  inputs.host.refreshPanels();
}

void BrowserUserScripts::showUserScripts() { present(std::nullopt, std::nullopt); }

void BrowserUserScripts::showSiteUserScripts(const UserScriptScope& scope) {
  if (scope.domain.empty()) return;
  // The site controls are hidden first, so the manager does not open alongside them.
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::siteControls); });
  present(scope, std::nullopt);
}

void BrowserUserScripts::presentRequestedUserScriptInstall() {
  const auto requested = inputs.requests.requestedUserScriptURL();
  if (!requested) return;
  // Cleared before presenting so the request is offered once. Should clearing it raise the change
  // signal again, the nested call finds no address and returns; the local copy still holds the one
  // to show.
  inputs.requests.setRequestedUserScriptURL(std::nullopt);
  present(std::nullopt, requested);
}

void BrowserUserScripts::closeUserScripts() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::userScripts); });
}
