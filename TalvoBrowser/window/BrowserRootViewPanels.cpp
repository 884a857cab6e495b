// The panels the root view lays over the page, in their stacking order.
#include "window/BrowserRootView.h"

#include <algorithm>

#include "search/settings/TalvoSearchSettingsView.h"
#include "panels/TalvoMoreMenuView.h"
#include "tabs/TabOverviewView.h"
#include "web/auth/TalvoHTTPAuthenticationView.h"
#include "web/redirect/ExternalRedirectManager.h"
#include "web/redirect/TalvoExternalRedirectPrompt.h"
#include "window/BrowserPanelPlaceholder.h"

bool BrowserRootView::hasPanelContent(BrowserPanel panel) const {
  switch (panel) {
  case BrowserPanel::searchSettings:
  case BrowserPanel::tabs:
  case BrowserPanel::httpAuthentication:
  case BrowserPanel::moreMenu:
  case BrowserPanel::acceleration:
  case BrowserPanel::language:
  case BrowserPanel::schemeHelp:
  case BrowserPanel::feedback:
  case BrowserPanel::legalDocument:
  case BrowserPanel::externalRedirect: return true;
  default: return false;
  }
}

WindowOverviewConfiguration BrowserRootView::overviewConfiguration() {
  WindowOverviewConfiguration configuration;
  configuration.tabs = workspace_->session().tabs();
  configuration.selectedTabID = workspace_->session().selectedTabID();
  configuration.selectTab = [this](const foundation::UUID& id) {
    selectTab(id);
    closeTabOverview();
  };
  configuration.closeTab = [this](const foundation::UUID& id) { closeTab(id); };
  configuration.newTab = [this] { newTab(); };
  configuration.newPrivateTab = [this] {
    workspace_->addTab(ostrel::TabPrivacy::privateBrowsing, true);
    prepareNewTabInput();
  };
  configuration.closeAllWindows = [this] {
    for (const auto& tab : workspace_->session().tabs())
      if (auto* page = workspace_->page(tab.id)) releaseViewsOf(page);
    workspace_->closeAllTabs();
    closeTabOverview();
  };
  return configuration;
}

void BrowserRootView::closeTabOverview() {
  updatePresentation([](BrowserPresentationState& state) { state.isShowingTabs = false; });
}

void BrowserRootView::closeSearchSettings() {
  updatePresentation([](BrowserPresentationState& state) { state.isShowingSearchSettings = false; });
  ++addressInputFocusRequest;
  refreshChrome();
}

std::unique_ptr<Gtk::Widget> BrowserRootView::makePanel(BrowserPanel panel) {
  switch (panel) {
  case BrowserPanel::searchSettings:
    return std::make_unique<TalvoSearchSettingsView>(
        workspace_->availableSearchEngines(), workspace_->selectedSearchEngine().id,
        [this](const SearchEngineProfile& engine) {
          workspace_->selectSearchEngine(engine);
          closeSearchSettings();
        },
        [this](const std::string& name, const std::string& templateText) {
          return workspace_->addCustomSearchEngine(name, templateText).has_value();
        },
        [this](const SearchEngineProfile& engine) { workspace_->removeCustomSearchEngine(engine.id); },
        [this] { closeSearchSettings(); });
  case BrowserPanel::tabs:
    return std::make_unique<TabOverviewView>(overviewConfiguration(), [this] { closeTabOverview(); });
  case BrowserPanel::httpAuthentication:
    if (const auto& request = workspace_->requestedHTTPAuthentication()) {
      return std::make_unique<TalvoHTTPAuthenticationView>(
          *request, [this] { workspace_->cancelHTTPAuthentication(); },
          [this](const std::string& username, const std::string& password) {
            workspace_->submitHTTPAuthentication(username, password);
          });
    }
    return nullptr;
  case BrowserPanel::externalRedirect:
    if (const auto& pending = redirectManager_->pendingRequest()) {
      const auto request = *pending;
      return std::make_unique<TalvoExternalRedirectPrompt>(
          request, 12,
          [this, request] {
            redirectManager_->allowAndOpen(request, [this](bool opened) {
              if (!opened) showConfirmationToast("external.noApplication");
            });
          },
          [this, request] { redirectManager_->alwaysBlock(request); },
          [this, request] { redirectManager_->dismiss(request); });
    }
    return nullptr;
  default:
    if (auto menuPanel = makeMenuPanel(panel)) return menuPanel;
    if (hasPanelContent(panel)) return nullptr;  // nothing to show now: no page, no document
    break;
  }
  // The panel's own close goes through the state; the widget goes on the next refresh.
  auto dismiss = [this, panel] {
    later([this, panel] { updatePresentation([panel](BrowserPresentationState& state) { dismissPanel(state, panel); }); });
  };
  return std::make_unique<BrowserPanelPlaceholder>(dismiss);
}

Gtk::Widget* BrowserRootView::shownPanel(BrowserPanel panel) {
  for (auto& [shown, widget] : panels)
    if (shown == panel) return widget.get();
  return nullptr;
}

void BrowserRootView::dropPanel(BrowserPanel panel) {
  const auto it = std::find_if(panels.begin(), panels.end(), [&](const auto& entry) { return entry.first == panel; });
  if (it == panels.end()) return;
  auto widget = std::move(it->second);
  panels.erase(it);
  retireOverlay(std::move(widget));
}

void BrowserRootView::refreshPanelContents() {
  if (auto* menu = dynamic_cast<TalvoMoreMenuView*>(shownPanel(BrowserPanel::moreMenu))) menu->update(moreMenuValues());
  if (auto* overview = dynamic_cast<TabOverviewView*>(shownPanel(BrowserPanel::tabs)))
    overview->update(overviewConfiguration());
  if (auto* search = dynamic_cast<TalvoSearchSettingsView*>(shownPanel(BrowserPanel::searchSettings)))
    search->update(workspace_->availableSearchEngines(), workspace_->selectedSearchEngine().id);
}

void BrowserRootView::httpAuthenticationChanged() {
  const auto& request = workspace_->requestedHTTPAuthentication();
  // A new request gets a fresh sheet.
  if (auto* sheet = dynamic_cast<TalvoHTTPAuthenticationView*>(shownPanel(BrowserPanel::httpAuthentication));
      sheet && (!request || sheet->request().id != request->id))
    dropPanel(BrowserPanel::httpAuthentication);
  updatePresentation([&](BrowserPresentationState& state) { state.hasHTTPAuthenticationRequest = request.has_value(); });
  refreshPanels();
}

void BrowserRootView::externalRedirectChanged() {
  const auto& request = redirectManager_->pendingRequest();
  if (auto* prompt = dynamic_cast<TalvoExternalRedirectPrompt*>(shownPanel(BrowserPanel::externalRedirect));
      prompt && (!request || !(prompt->request() == *request)))
    dropPanel(BrowserPanel::externalRedirect);
  updatePresentation([&](BrowserPresentationState& state) { state.hasExternalRedirectRequest = request.has_value(); });
  refreshPanels();
}

void BrowserRootView::refreshPanels() {
  const auto wanted = visiblePanels(presentation_);
  std::vector<std::pair<BrowserPanel, std::unique_ptr<Gtk::Widget>>> next;
  bool appendOnly = true;
  std::size_t kept = 0;
  for (const auto panel : wanted) {
    auto it = std::find_if(panels.begin(), panels.end(), [&](const auto& entry) { return entry.first == panel; });
    if (it != panels.end() && it->second) {
      // A kept panel must keep its place among the kept ones.
      if (next.size() != kept) appendOnly = false;
      next.emplace_back(panel, std::move(it->second));
      ++kept;
    } else {
      next.emplace_back(panel, nullptr);
    }
  }
  for (auto& [panel, widget] : panels) retireOverlay(std::move(widget));
  panels.clear();
  if (!appendOnly) {
    // Overlays stack in the order they were added: start again from the bottom.
    for (auto& [panel, widget] : next)
      if (widget) pageOverlay.remove_overlay(*widget);
  }
  for (auto& [panel, widget] : next) {
    if (!widget) {
      widget = makePanel(panel);
      if (widget) pageOverlay.add_overlay(*widget);
    } else if (!appendOnly) {
      pageOverlay.add_overlay(*widget);
    }
  }
  std::erase_if(next, [](const auto& entry) { return !entry.second; });
  panels = std::move(next);
}
