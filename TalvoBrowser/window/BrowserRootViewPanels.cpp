// The panels the root view lays over the page, in their stacking order.
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"

#include <algorithm>

#include "search/settings/TalvoSearchSettingsView.h"
#include "tabs/TabOverviewView.h"
#include "web/auth/TalvoHTTPAuthenticationView.h"
#include "web/redirect/ExternalRedirectManager.h"
#include "web/redirect/TalvoExternalRedirectPrompt.h"

// Gathers the tabs and reader windows as they are now, with the actions on them. It serves both
// the first build of the overview and each later update, so a new field set here reaches both.
WindowOverviewConfiguration BrowserRootView::overviewConfiguration() {
  WindowOverviewConfiguration configuration;
  configuration.tabs = workspace_->tabs().session().tabs();
  configuration.selectedTabID = workspace_->tabs().session().selectedTabID();
  // Leaving for a tab leaves the reader in front (its window stays listed).
  configuration.selectTab = [this](const foundation::UUID& id) {
    screens_->readerImport().closeReaderImportPanels();
    // Closed first: the panel is not listed anew for a selection it will never show.
    closeTabOverview();
    // The selection is made before the reader closes, so what the reader uncovers is already the
    // chosen tab.
    tabs_.selectTab(id);
    if (readerSession_.presentation()) readerSession_.closeReader();
  };
  // Goes through the asking path, unlike closeAllWindows below, which closes the tabs without a
  // question.
  configuration.closeTab = [this](const foundation::UUID& id) { tabs_.askToCloseTab(id); };
  configuration.newTab = [this] {
    // A reader in front would cover the new tab, so it closes first.
    if (readerSession_.presentation()) readerSession_.closeReader();
    tabs_.newTab();
  };
  configuration.newPrivateTab = [this] {
    if (readerSession_.presentation()) readerSession_.closeReader();
    workspace_->tabs().addTab(ostrel::TabPrivacy::privateBrowsing, true);
    // A private tab is added directly to the workspace, so the address input is prepared here as a
    // separate step.
    address_.prepareNewTabInput();
  };
  configuration.closeAllWindows = [this] {
    // The views are released while the tabs still exist: the pages are looked up by tab id, which
    // no longer works once the tabs are closed.
    for (const auto& tab : workspace_->tabs().session().tabs())
      if (auto* page = workspace_->tabs().page(tab.id)) releaseViewsOf(page);
    workspace_->tabs().closeAllTabs();
    // A failure keeps the overview open with the alert; the tabs stay closed.
    if (screens_->readerImport().closeAllReaderWindows()) closeTabOverview();
  };
  configuration.readerWindows = screens_->readerImport().readerWindows();
  configuration.selectedReaderBookID = readerSession_.shownBookID();
  configuration.readerCoverIndex = [this](const foundation::UUID& id) {
    return screens_->readerImport().readerCoverIndex(id);
  };
  configuration.selectReader = [this](const foundation::UUID& id) {
    // If the reader could not be selected, the overview stays open and another choice can be made.
    if (screens_->readerImport().selectReader(id)) closeTabOverview();
  };
  configuration.closeReader = [this](const foundation::UUID& id) { screens_->readerImport().closeReader(id); };
  return configuration;
}

void BrowserRootView::closeTabOverview() {
  // Changes the state only; the panel itself is taken down when the panels are next shown from
  // that state.
  updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::tabs); });
}

// Shared by choosing an engine and by dismissing the panel, so both end with the focus in the
// address field and the chrome redrawn.
void BrowserRootView::closeSearchSettings() {
  updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::searchSettings); });
  address_.requestFocus();
  refreshChrome();
}

namespace {

// Room below the redirect prompt's compact bar.
constexpr double redirectPromptBottomPadding = 12;

} // namespace

// Tells the panel host how to handle four panels. make builds the view, and may return null when
// there is nothing to show; update feeds new values to a view that is up; isCurrent tells whether
// a view still matches its request. Settings and tabs use update, while the two request panels use
// isCurrent and are replaced.
void BrowserRootView::registerPanels() {
  auto& registry = panelHost.registry();
  registry.add<TalvoSearchSettingsView>(
      BrowserPanel::searchSettings,
      {
          .make =
              [this] {
                return std::make_unique<TalvoSearchSettingsView>(
                    workspace_->search().availableEngines(), workspace_->search().selectedEngine().id,
                    [this](const SearchEngineProfile& engine) {
                      // Selected before closing, because closing refreshes the chrome, which
                      // should find the new engine.
                      workspace_->search().selectEngine(engine);
                      closeSearchSettings();
                    },
                    [this](const std::string& name, const std::string& templateText) {
                      // The view learns only whether the engine was added; the panel stays open in
                      // both cases.
                      return workspace_->search().addCustomEngine(name, templateText).has_value();
                    },
                    [this](const SearchEngineProfile& engine) { workspace_->search().removeCustomEngine(engine.id); },
                    [this] { closeSearchSettings(); });
              },
          .update =
              [this](TalvoSearchSettingsView& search) {
                search.update(workspace_->search().availableEngines(), workspace_->search().selectedEngine().id);
              },
      });
  registry.add<TabOverviewView>(BrowserPanel::tabs, {
    .make = [this] { return std::make_unique<TabOverviewView>(overviewConfiguration(), [this] { closeTabOverview(); }); },
    .update = [this](TabOverviewView& overview) { overview.update(overviewConfiguration()); },
  });
  registry.add<TalvoHTTPAuthenticationView>(
      BrowserPanel::httpAuthentication,
      {
          .make = [this]() -> std::unique_ptr<TalvoHTTPAuthenticationView> {
            const auto& request = workspace_->requests().requestedHTTPAuthentication();
            // The request may be gone by the time the panel is built.
            if (!request) return nullptr;
            return std::make_unique<TalvoHTTPAuthenticationView>(
                *request, [this] { workspace_->requests().cancelHTTPAuthentication(); },
                [this](const std::string& username, const std::string& password) {
                  // Answering does not hide the sheet here. httpAuthenticationChanged does that
                  // once no request is pending.
                  workspace_->requests().submitHTTPAuthentication(username, password);
                });
          },
          // A new request gets a fresh sheet.
          .isCurrent =
              [this](const TalvoHTTPAuthenticationView& sheet) {
                const auto& request = workspace_->requests().requestedHTTPAuthentication();
                // Compared by id: a sheet for request A is stale when B is pending, and also when
                // nothing is.
                return request && sheet.request().id == request->id;
              },
      });
  registry.add<TalvoExternalRedirectPrompt>(BrowserPanel::externalRedirect, {
    .make = [this]() -> std::unique_ptr<TalvoExternalRedirectPrompt> {
      const auto& pending = redirectManager_->pendingRequest();
      if (!pending) return nullptr;
      // Each button acts on this copy, so it answers the request the prompt displays even if
      // another has become pending since.
      const auto request = *pending;
      return std::make_unique<TalvoExternalRedirectPrompt>(
          request, redirectPromptBottomPadding,
          [this, request] {
            redirectManager_->allowAndOpen(request, [this](bool opened) {
              // Toast only on failure; a successful opening needs no word from this window.
              if (!opened) notices_.showConfirmationToast("external.noApplication");
            });
          },
          [this, request] { redirectManager_->alwaysBlock(request); },
          [this, request] { redirectManager_->dismiss(request); });
    },
    .isCurrent = [this](const TalvoExternalRedirectPrompt& prompt) {
      const auto& request = redirectManager_->pendingRequest();
      // The whole request is compared, not just an id, so a difference in any compared part gives
      // a new prompt.
      return request && prompt.request() == *request;
    },
  });
}

void BrowserRootView::httpAuthenticationChanged() {
  // Dropped before the state is set. When request B follows A the flag stays true throughout, so
  // without this the sheet for A would remain.
  panelHost.dropIfStale(BrowserPanel::httpAuthentication);
  const bool pending = workspace_->requests().requestedHTTPAuthentication().has_value();
  updatePresentation(
      [&](BrowserPresentationState& state) { state.setShowing(BrowserPanel::httpAuthentication, pending); });
  // Needed for that same case, where the flag does not change but a new sheet must be built.
  refreshPanels();
}

void BrowserRootView::externalRedirectChanged() {
  // Same order as for authentication: drop the stale prompt, set the flag from what is pending,
  // then show the panels.
  panelHost.dropIfStale(BrowserPanel::externalRedirect);
  const bool pending = redirectManager_->pendingRequest().has_value();
  updatePresentation(
      [&](BrowserPresentationState& state) { state.setShowing(BrowserPanel::externalRedirect, pending); });
  refreshPanels();
}

void BrowserRootView::refreshPanels() {
  // The host gets the full list worked out from the state each time, so a panel is hidden by being
  // absent from it.
  panelHost.show(visiblePanels(presentation_));
  // Comes after the panels, since a newly shown one may have been placed over the notice.
  raiseStoreNotice();
}

void BrowserRootView::dismissPlaceholderPanel(BrowserPanel panel) {
  // Waits for the main loop to be idle, so the placeholder is not taken down inside its own
  // handler. track_obj ties the slot to the root view: if the view is destroyed first, the work is
  // dropped.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this, panel] { updatePresentation([panel](BrowserPresentationState& state) { state.hide(panel); }); }, *this));
}
