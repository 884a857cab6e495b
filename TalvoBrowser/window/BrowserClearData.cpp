/*
 * Shows the clear-data sheet for one site or all sites and carries out what it asks for. A
 * launcher stores the scope and presents the panel again, and the panel's factory reads that scope
 * to fix the host for the sheet's lifetime. History and downloads are cleared by direct calls,
 * while website data reports back through a callback that may run after the window has gone.
 */
#include "window/BrowserClearData.h"

#include "downloads/model/BrowserDownloadManager.h"
#include "palvik/ColorSchemeMonitor.h"
#include "web/redirect/ExternalRedirectManager.h"

BrowserClearData::BrowserClearData(BrowserClearDataInputs in) : inputs(std::move(in)) { registerPanel(); }

void BrowserClearData::showClearData() { show(ClearBrowsingDataScope::allSites); }

void BrowserClearData::showSiteClearData() { show(ClearBrowsingDataScope::currentSite); }

void BrowserClearData::show(ClearBrowsingDataScope scope) {
  // Stored before the panel is shown, because the factory in registerPanel() reads it when it
  // makes the view.
  scope_ = scope;
  // Every presentation starts afresh.
  inputs.host.panels.drop(BrowserPanel::clearData);
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::siteControls);
    state.show(BrowserPanel::clearData);
  });
  // Made afresh even when the sheet was up already.
  inputs.host.refreshPanels();
}

std::optional<std::string> BrowserClearData::selectedHost() const {
  const auto tab = inputs.tabs.selectedTab();
  if (!tab || !tab->url) return std::nullopt;
  auto host = tab->url->host();
  // An address may have no host, or an empty one; both count as no site.
  if (!host || host->empty()) return std::nullopt;
  return host;
}

void BrowserClearData::clearBrowsingData(const ClearBrowsingDataRequest& request,
                                         const std::optional<std::string>& shownHost,
                                         ClearBrowsingDataCompletion completion) {
  // The sheet's own host: the page under it may have moved on since it opened.
  const std::optional<std::string> host =
      request.scope == ClearBrowsingDataScope::currentSite ? shownHost : std::nullopt;
  if (request.scope == ClearBrowsingDataScope::currentSite && !host) {
    // A one-site request without its site never widens to every site.
    completion(ClearBrowsingDataResult::failed);
    return;
  }
  // From here an empty host means every site, which is why the one-site case without a host has
  // already returned.
  if (request.clearsHistory) inputs.library.clearHistory(host);
  if (request.clearsDownloads) inputs.downloads.removeDownloads(host);
  // With neither cache nor site data requested there is no callback to wait for, so the completion
  // is called here.
  if (!request.clearsCache && !request.clearsSiteData) {
    completion(ClearBrowsingDataResult::completed);
    return;
  }
  // The callback captures the notices and a weak lifetime token instead of `this`, and touches the
  // notices only after the token proves alive.
  inputs.library.clearWebsiteData(host, request.clearsCache, request.clearsSiteData,
                                  [alive = lifetime.weak(), notices = &inputs.host.notices,
                                   completion = std::move(completion)](sorvane::WebsiteDataClearOutcome outcome) {
                                    const auto result =
                                        outcome ? ClearBrowsingDataResult::completed : ClearBrowsingDataResult::failed;
                                    // Called before the lifetime check, so the completion gets its
                                    // answer even when the window is gone. It returns whether the
                                    // sheet took the result; only a failure it did not take
                                    // becomes a toast.
                                    const bool sheetTookIt = completion(result);
                                    // The window is gone: nobody is left to tell.
                                    if (!alive.isAlive()) return;
                                    if (!sheetTookIt && result == ClearBrowsingDataResult::failed)
                                      notices->showConfirmationToast("clear.failed");
                                  });
}

void BrowserClearData::registerPanel() {
  auto close = [this] {
    inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::clearData); });
  };
  inputs.host.panels.registry().add<ClearBrowsingDataView>(
      BrowserPanel::clearData,
      {
          .make =
              [this, close] {
                // Read once per sheet and captured by the clear action: if the tab moves from one
                // site to another while the sheet is open, the first site is still the one
                // cleared.
                const auto host = scope_ == ClearBrowsingDataScope::currentSite ? selectedHost() : std::nullopt;
                std::optional<std::string> url;
                // A host exists only when there is a selected tab with a URL, so both dereferences
                // hold.
                if (host) url = inputs.tabs.selectedTab()->url->string();
                return std::make_unique<ClearBrowsingDataView>(
                    host, url, inputs.redirects,
                    ClearBrowsingDataActions{
                        .clear =
                            [this, host](const ClearBrowsingDataRequest& request,
                                         ClearBrowsingDataCompletion completion) {
                              clearBrowsingData(request, host, std::move(completion));
                            },
                        .dismiss = close,
                    },
                    palvik::ColorSchemeMonitor::shared().current());
              },
      });
}
