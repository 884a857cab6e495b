// The workspace's settings areas, each handed to the collaborator that owns it.
#include "workspace/BrowserWorkspace.h"

// --- Bookmarks and history ----------------------------------------------------

void BrowserWorkspace::saveLibrary() { library_->save(); }

// Title and folder go on in one call; a nullopt folderID is passed along as it is, and the library
// part decides what it means.
void BrowserWorkspace::updateBookmark(const foundation::UUID& id, std::string_view title,
                                      const std::optional<foundation::UUID>& folderID) {
  library_->updateBookmark(id, title, folderID);
}

std::optional<foundation::UUID> BrowserWorkspace::createBookmarkFolder(std::string_view title,
                                                                      const std::optional<foundation::UUID>& parentID) {
  return library_->createBookmarkFolder(title, parentID);
}

void BrowserWorkspace::deleteBookmark(const foundation::UUID& id) { library_->deleteBookmark(id); }

void BrowserWorkspace::deleteBookmarkFolder(const foundation::UUID& id) { library_->deleteBookmarkFolder(id); }

// With no selected tab nothing reaches the library and the result is nullopt. Otherwise the whole
// tab is handed over and the library part's answer is returned unchanged.
std::optional<ostrel::BrowserBookmark> BrowserWorkspace::bookmarkSelectedPage() {
  const auto tab = session_.selectedTab();
  if (!tab) return std::nullopt;
  return library_->bookmarkTab(*tab);
}

void BrowserWorkspace::deleteHistoryEntry(const foundation::UUID& id) { library_->deleteHistoryEntry(id); }

// The argument type picks the overload: a BrowserHistoryClearRange comes here, an optional host
// goes to the one below. Each ends in the library part's clearHistory for the same type.
void BrowserWorkspace::clearHistory(BrowserHistoryClearRange range) { library_->clearHistory(range); }

void BrowserWorkspace::clearHistory(const std::optional<std::string>& host) { library_->clearHistory(host); }

// cache and siteData are neighbouring bools, so a call with the two swapped still compiles; keep
// them in this order.
void BrowserWorkspace::clearWebsiteData(const std::optional<std::string>& host, bool cache, bool siteData,
                                        sorvane::WebsiteDataClearCompletion completion) {
  // The completion is moved into the library part and is not run here, so when it runs is settled
  // there.
  library_->clearWebsiteData(host, cache, siteData, std::move(completion));
}

// --- Content blocking ---------------------------------------------------------

AdBlockSelection BrowserWorkspace::adBlockSelection(const std::optional<foundation::URL>& url) const {
  // A nullopt url is passed on as it is; the selected tab's address is not put in its place here.
  return contentBlocking_->selection(url);
}

// The scope goes on as given, as in the other scoped setters of this section: a missing one is not
// filled in from the selected page at this level.
void BrowserWorkspace::setAdBlockEnabled(bool enabled, const std::optional<AdBlockScope>& scope) {
  contentBlocking_->setEnabled(enabled, scope);
}

void BrowserWorkspace::setAdBlockUsesBuiltInRules(bool enabled, const std::optional<AdBlockScope>& scope) {
  contentBlocking_->setUsesBuiltInRules(enabled, scope);
}

// Unlike the setters around it, this takes no scope, so a caller cannot limit the rules text to
// one scope through this call.
void BrowserWorkspace::setAdBlockCustomRules(const std::string& rules) { contentBlocking_->setCustomRules(rules); }

void BrowserWorkspace::setAdBlockSubscription(const std::string& id, bool enabled,
                                              const std::optional<AdBlockScope>& scope) {
  contentBlocking_->setSubscription(id, enabled, scope);
}

// Being a set, ids holds an identifier given twice only once; an empty set is still passed on.
void BrowserWorkspace::downloadAdBlockSubscriptions(const std::set<std::string>& ids) {
  contentBlocking_->downloadSubscriptions(ids);
}

void BrowserWorkspace::cancelAdBlockSubscriptionDownloads(const std::set<std::string>& ids) {
  contentBlocking_->cancelSubscriptionDownloads(ids);
}

std::string BrowserWorkspace::addAdBlockSubscription(std::string_view name, const foundation::URL& url) {
  return contentBlocking_->addSubscription(name, url);
}

void BrowserWorkspace::removeAdBlockSubscription(const std::string& id) { contentBlocking_->removeSubscription(id); }

bool BrowserWorkspace::isCompilingContentRules() const { return contentBlocking_->isCompiling(); }

// --- User scripts ---------------------------------------------------------------

UserScriptSelection BrowserWorkspace::enabledUserScriptIDs(const std::optional<UserScriptScope>& scope) const {
  return userScripts_->selection(scope);
}

// The vector is returned by value, so adding or removing entries in it changes nothing in the user
// script part; changes go through the methods below.
std::vector<UserScriptRecord> BrowserWorkspace::userScripts(const std::optional<UserScriptScope>& scope) const {
  return userScripts_->scripts(scope);
}

void BrowserWorkspace::setUserScript(const std::string& id, bool enabled, const std::optional<UserScriptScope>& scope) {
  userScripts_->setEnabled(id, enabled, scope);
}

// The scope is required here, while setUserScript takes an optional one: a reset always has to say
// which scope it is for.
void BrowserWorkspace::resetUserScripts(const UserScriptScope& scope) { userScripts_->reset(scope); }

// The caller's reload choice is passed on with the record, as in the update and delete calls
// below; none of the three reloads a page at this level.
void BrowserWorkspace::installUserScript(const UserScriptRecord& record, const std::optional<UserScriptScope>& scope,
                                         bool reload) {
  userScripts_->install(record, scope, reload);
}

void BrowserWorkspace::updateUserScript(const UserScriptRecord& record, bool reload) {
  userScripts_->update(record, reload);
}

void BrowserWorkspace::deleteUserScript(const std::string& id, bool reload) { userScripts_->remove(id, reload); }

// Returns nothing, so the outcome reaches the caller through the completion. The time limit is not
// an argument: the part got it when the workspace was built, 60 seconds unless Options gave
// another.
void BrowserWorkspace::downloadUserScript(const foundation::URL& url,
                                          std::function<void(UserScriptDownloadResult)> completion) {
  userScripts_->download(url, std::move(completion));
}

// --- Site appearance, user agent, acceleration, night mode -------------------------

std::optional<std::string> BrowserWorkspace::userAgent(const std::optional<foundation::URL>& url) const {
  return siteSettings_->userAgent(url);
}

// The global mode and custom value come from the caller and are not compared here with the ones
// set through setGlobalUserAgent, so pass the values the answer should be based on.
UserAgentSelection BrowserWorkspace::userAgentSelection(const foundation::URL& url, UserAgentMode globalMode,
                                                        const std::string& globalCustomValue) const {
  return siteSettings_->userAgentSelection(url, globalMode, globalCustomValue);
}

// reload and clearingSiteOverrides are both bools side by side; swapping them compiles but asks
// for something else.
void BrowserWorkspace::setGlobalUserAgent(const std::optional<std::string>& agent, bool reload,
                                          bool clearingSiteOverrides) {
  siteSettings_->setGlobalUserAgent(agent, reload, clearingSiteOverrides);
}

// The url comes last here but first in userAgentSelection. customValue is passed on whatever the
// mode is.
void BrowserWorkspace::setSiteUserAgent(UserAgentMode mode, const std::string& customValue, const foundation::URL& url) {
  siteSettings_->setSiteUserAgent(mode, customValue, url);
}

// Scale and family always travel together, so changing one means passing the other as well; no
// range is applied to the scale at this level.
void BrowserWorkspace::setGlobalWebFont(int scale, std::optional<nembra::WebSiteFontFamily> family) {
  siteSettings_->setGlobalWebFont(scale, family);
}

void BrowserWorkspace::setGlobalWebBoldWeight(int weight) { siteSettings_->setGlobalWebBoldWeight(weight); }

void BrowserWorkspace::toggleGlobalWebBold() { siteSettings_->toggleGlobalWebBold(); }

void BrowserWorkspace::reloadCustomWebFont() { siteSettings_->reloadCustomWebFont(); }

// Goes one step deeper than its neighbours: it takes the preferences object from the site settings
// part and asks that for the url. effectiveSitePreferences has the part itself work out the
// answer, so do not swap one for the other.
nembra::WebSitePreferences BrowserWorkspace::sitePreferences(const foundation::URL& url) const {
  return siteSettings_->sitePreferences().preferences(url);
}

void BrowserWorkspace::setSitePreferences(const nembra::WebSitePreferences& preferences, const foundation::URL& url) {
  siteSettings_->setSitePreferences(preferences, url);
}

nembra::WebSitePreferences BrowserWorkspace::effectiveSitePreferences(const foundation::URL& url) const {
  return siteSettings_->effectiveSitePreferences(url);
}

int BrowserWorkspace::selectedTabAccelerationPercent() const { return siteSettings_->selectedTabAccelerationPercent(); }

int BrowserWorkspace::accelerationPercent(const foundation::UUID& tabID) const {
  return siteSettings_->accelerationPercent(tabID);
}

// Takes no tab identifier, unlike the accelerationPercent getter, so which tab it applies to is
// settled in the site settings part.
void BrowserWorkspace::setTabAccelerationPercent(int percent) { siteSettings_->setTabAccelerationPercent(percent); }

// Has the same argument as setTabAccelerationPercent but ends in a different method of the part,
// so the two are not interchangeable.
void BrowserWorkspace::setAccelerationPercent(int percent) { siteSettings_->setAccelerationPercent(percent); }

void BrowserWorkspace::setNightModeEnabled(bool enabled) { siteSettings_->setNightModeEnabled(enabled); }

// --- Search engines and home page ------------------------------------------------

std::vector<SearchEngineProfile> BrowserWorkspace::availableSearchEngines() const {
  return search_->availableEngines();
}

void BrowserWorkspace::selectSearchEngine(const SearchEngineProfile& engine) { search_->selectEngine(engine); }

// The result is optional, so a caller must check it before using the engine.
std::optional<SearchEngineProfile> BrowserWorkspace::addCustomSearchEngine(std::string_view name,
                                                                           std::string_view templateText) {
  return search_->addCustomEngine(name, templateText);
}

void BrowserWorkspace::removeCustomSearchEngine(const std::string& id) { search_->removeCustomEngine(id); }

bool BrowserWorkspace::setHomePageURLString(std::string_view text) { return search_->setHomePageURLString(text); }

bool BrowserWorkspace::usesDefaultHomePage() const { return search_->usesDefaultHomePage(); }

void BrowserWorkspace::loadHomePageIfCustom(const foundation::UUID& tabID) {
  // Returning before the selection matters: with the default home page the call leaves the
  // selected tab as it was.
  if (usesDefaultHomePage()) return;
  // submitAddress is given no tab, so the target has to be selected first. The tab stays selected
  // afterwards.
  selectTab(tabID);
  (void)submitAddress(homePageURLString());
}
