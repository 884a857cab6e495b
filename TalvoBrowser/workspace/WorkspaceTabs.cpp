// Tabs, typed addresses and visits.
#include "browser-model/TypedAddressScheme.h"
#include "language/AppLanguage.h"
#include "workspace/BrowserWorkspace.h"
#include "workspace/TabNeighbours.h"

namespace {

std::string newTabTitle() { return AppLanguage::localized("tabs.newTitle"); }

std::string titleFor(const foundation::URL& url) {
  const auto host = url.host();
  return host && !host->empty() ? *host : url.string();
}

bool isWebScheme(const foundation::URL& url) {
  const auto scheme = url.lowercasedScheme();
  return scheme && (*scheme == "http" || *scheme == "https");
}

} // namespace

foundation::UUID BrowserWorkspace::addTab(ostrel::TabPrivacy privacy, bool showHomePage) {
  const auto id = session_.addTab(privacy, newTabTitle());
  publishSession();
  makePage(id);
  if (showHomePage) loadHomePageIfCustom(id);
  return id;
}

foundation::UUID BrowserWorkspace::openInNewTab(const foundation::URL& url, ostrel::TabPrivacy privacy) {
  nembra::WebURLRequest request;
  request.url = url;
  request.timeoutInterval = std::chrono::seconds(60);
  return openInNewTab(request, privacy);
}

foundation::UUID BrowserWorkspace::openInNewTab(const nembra::WebURLRequest& request, ostrel::TabPrivacy privacy,
                                                const PagePreparation& prepare) {
  const auto id = session_.addTab(privacy, newTabTitle());
  publishSession();
  auto page = makePage(id);
  session_.updateTab(id, titleFor(request.url), request.url);
  publishSession();
  page->setCustomUserAgent(userAgent(request.url));
  if (prepare) prepare(id, *page);
  page->load(request);
  return id;
}

foundation::UUID BrowserWorkspace::openBlankTargetTab(const std::optional<nembra::WebURLRequest>& request,
                                                      nembra::WebViewConfiguration configuration,
                                                      ostrel::TabPrivacy privacy, const PagePreparation& prepare) {
  const auto url = request ? request->url : *foundation::URL::parse("about:blank");
  const auto id = session_.addTab(privacy, newTabTitle());
  publishSession();
  auto page = makePage(id, std::move(configuration));
  session_.updateTab(id, titleFor(url), url);
  publishSession();
  page->setCustomUserAgent(userAgent(url));
  if (prepare) prepare(id, *page);
  return id;
}

void BrowserWorkspace::selectTab(const foundation::UUID& id) {
  if (session_.tab(id)) {
    session_.selectTab(id, foundation::Date::now());
    publishSession();
  }
  makePage(id);
}

void BrowserWorkspace::closeTab(const foundation::UUID& requestedID) {
  // A copy: callers may pass a reference into the tab list that the close changes.
  const foundation::UUID id = requestedID;
  const auto tab = session_.tab(id);
  if (!tab) return;
  const auto countBefore = session_.tabs().size();
  // The selection stays on the closing tab's side: a regular tab never hands it to a private one.
  if (session_.selectedTabID() == id)
    if (const auto successor = tabSelectedAfterClosing(session_.tabs(), id))
      session_.selectTab(*successor, foundation::Date::now());
  if (!session_.closeTab(id, foundation::Date::now(), newTabTitle())) return;
  if (auto* closing = page(id)) {
    cancelPendingSignIn(*closing);
    destroyPage(id);
  }
  siteSettings_->forgetTab(id);
  endPrivateSessionIfUnused(*tab);
  publishSession();
  selectedPage();
  if (countBefore == 1)
    if (const auto selected = session_.selectedTab()) loadHomePageIfCustom(selected->id);
}

void BrowserWorkspace::closeAllTabs() {
  std::vector<foundation::UUID> ids;
  for (const auto& tab : session_.tabs()) ids.push_back(tab.id);
  for (const auto& id : ids) closeTab(id);
}

void BrowserWorkspace::goHome() {
  const auto tab = session_.selectedTab();
  if (!tab) return;
  if (!usesDefaultHomePage()) {
    (void)submitAddress(homePageURLString());
    return;
  }
  destroyPage(tab->id);
  session_.resetTabToHome(tab->id, AppLanguage::localized("home.pageTitle"));
  publishSession();
  selectedPage();
}

std::expected<void, ostrel::BrowserInputError> BrowserWorkspace::submitAddress(std::string_view text) {
  const auto tab = session_.selectedTab();
  if (!tab) return {};
  auto* page = selectedPage();
  const auto url = inputResolver_.resolve(text, selectedSearchEngine().searchURLTemplate);
  if (!url) return std::unexpected(url.error());
  session_.updateTab(tab->id, titleFor(*url), *url);
  publishSession();
  page->setCustomUserAgent(userAgent(*url));
  // Typed without a scheme: a site that offers no secure connection opens over plain http.
  const auto plain = ostrel::BrowserInputResolver::choosesScheme(text) ? ostrel::plainHTTPForm(*url) : std::nullopt;
  if (plain)
    page->load(*url, *plain);
  else
    page->load(*url);
  return {};
}

void BrowserWorkspace::openLocalFile(const foundation::URL& fileURL, const std::string& title) {
  if (!fileURL.isFileURL()) return;
  const auto tab = session_.selectedTab();
  if (!tab) return;
  auto* page = selectedPage();
  session_.updateTab(tab->id, title, fileURL);
  publishSession();
  page->setCustomUserAgent(std::nullopt);
  const auto path = fileURL.filePath();
  const auto folder = path ? foundation::URL::fileURL(std::filesystem::path(*path).parent_path().string() + "/")
                           : fileURL;
  page->loadFile(fileURL, folder);
}

std::optional<foundation::UUID> BrowserWorkspace::reopenSelectedPageInNewTab() {
  const auto tab = session_.selectedTab();
  if (!tab) return std::nullopt;
  std::optional<foundation::URL> restoration;
  if (const auto* current = page(tab->id)) restoration = current->sessionRestorationURL();
  const auto id = session_.addTab(tab->privacy, newTabTitle());
  publishSession();
  auto newPage = makePage(id);
  if (!restoration) {
    loadHomePageIfCustom(id);
    return id;
  }
  session_.updateTab(id, tab->title, *restoration);
  publishSession();
  newPage->setCustomUserAgent(userAgent(*restoration));
  newPage->load(*restoration);
  return id;
}

void BrowserWorkspace::updateTab(const foundation::UUID& id, const std::string& title,
                                 const std::optional<foundation::URL>& url) {
  session_.updateTab(id, title, url);
  publishSession();
  if (!url || title.empty()) return;
  const auto tab = session_.tab(id);
  if (!tab || tab->isPrivate()) return;
  // While a navigation commits, the title may already be the next page's (or
  // blank) and the address still the last one's: only a pair the page shows
  // together names a history entry.
  const auto* shown = page(id);
  if (shown && shown->currentURL() && shown->currentURL() != url) return;
  library_->retitleHistoryEntry(*url, title);
}

void BrowserWorkspace::showFailedAddress(const foundation::UUID& id, const foundation::URL& url) {
  // The history keeps the titles pages gave themselves: only the tab changes.
  session_.updateTab(id, titleFor(url), url);
  publishSession();
}

void BrowserWorkspace::recordVisit(const foundation::UUID& tabID, const std::string& title, const foundation::URL& url) {
  const auto tab = session_.tab(tabID);
  if (!tab || tab->isPrivate() || !isWebScheme(url)) return;
  library_->recordVisit(title, url);
}
