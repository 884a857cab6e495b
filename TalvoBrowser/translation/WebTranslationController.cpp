/*
 * Decides whether, how and into which language a page is translated, and tracks the translation
 * until it finishes or is cancelled. A panel action or a finished load first attaches the page,
 * then works out the preferences that apply and starts a run, which replaces the page's earlier
 * one. The run reports back through finishRun, which updates the page's record, and
 * refreshPublishedState copies the record of the current page into the published value. Records
 * carry the document revision they belong to, and late reports for another revision are dropped.
 * Setters change a value first and signal afterwards, so listeners read the new one.
 */
#include "translation/WebTranslationController.h"

#include "runtime/UserDefaults.h"
#include "sitesettings/UserAgentSettings.h"
#include "translation/WebTranslationRuns.h"
#include "translation/WebTranslationServices.h"

#include <utility>

namespace {

constexpr std::size_t listTranslationConcurrency = 4;

} // namespace

WebTranslationController::WebTranslationController(runtime::UserDefaults& defaults)
    : WebTranslationController(defaults, Options{}) {}

// Stored raw values that cannot be mapped fall back to the built-in engine and the dashed border.
WebTranslationController::WebTranslationController(runtime::UserDefaults& defaults, Options options)
    : defaults(defaults), options(std::move(options)),
      engine_(translationEngineFromRaw(defaults.stringValue(engineKey)).value_or(WebTranslationEngine::builtIn)),
      language_(WebTranslationLanguage::named(defaults.stringValue(languageKey, WebTranslationLanguage::defaultCode))),
      paragraphStyle_(nembra::paragraphTranslationStyleFromRaw(defaults.stringValue(paragraphStyleKey))
                          .value_or(nembra::WebParagraphTranslationStyle::dashedBorder)),
      globallyEnabled(defaults.boolValue(globalEnabledKey, false)),
      domainPreferences_(WebTranslationDomainPreferences::loadMap(defaults)) {}

WebTranslationController::~WebTranslationController() {
  // The page signals are let go first, so that no page can call into the controller while its runs
  // are being destroyed.
  for (auto& [id, attached] : attachedPages) {
    attached.going.reset();
    attached.changed.reset();
  }
  // Runs end where they wait; none is on the stack when a window goes.
  tasks.clear();
  retiredRuns.clear();
}

// ---- settings ----------------------------------------------------------

WebTranslationEffectivePreferences WebTranslationController::effectivePreferences(const foundation::URL& url) const {
  const WebTranslationDomainPreferences* override = nullptr;
  if (auto key = UserAgentScope::domainFor(url)) {
    if (auto found = domainPreferences_.find(*key); found != domainPreferences_.end()) override = &found->second;
  }
  WebTranslationEffectivePreferences preferences;
  // Each field falls back on its own: a site entry with isEnabled true, no engine and language
  // code "de", under global settings of off and built-in, gives on, built-in and the language
  // named by "de".
  preferences.isEnabled = override && override->isEnabled ? *override->isEnabled : globallyEnabled;
  preferences.engine = override && override->engine ? *override->engine : engine_;
  preferences.language =
      WebTranslationLanguage::named(override && override->languageCode ? *override->languageCode : language_.code);
  return preferences;
}

void WebTranslationController::setEngineValue(WebTranslationEngine engine) {
  // Written before the comparison, so choosing the value already in use still stores it; the
  // signal is for real changes. setLanguage and setParagraphStyle work the same way.
  defaults.setString(engineKey, toRaw(engine));
  if (engine == engine_) return;
  engine_ = engine;
  engineChanged.emit();
}

void WebTranslationController::setLanguage(const WebTranslationLanguage& language) {
  defaults.setString(languageKey, language.code);
  if (language == language_) return;
  language_ = language;
  languageChanged.emit();
}

void WebTranslationController::setParagraphStyle(nembra::WebParagraphTranslationStyle style) {
  defaults.setString(paragraphStyleKey, nembra::toRaw(style));
  if (style == paragraphStyle_) return;
  paragraphStyle_ = style;
  paragraphStyleChanged.emit();
}

// Changes memory alone, as setDomainPreferences does; the caller has to store the value afterwards
// or it is lost on the next start.
void WebTranslationController::setGloballyEnabled(bool enabled) {
  if (enabled == globallyEnabled) return;
  globallyEnabled = enabled;
  globallyEnabledChanged.emit();
}

void WebTranslationController::setDomainPreferences(WebTranslationDomainMap map) {
  if (map == domainPreferences_) return;
  domainPreferences_ = std::move(map);
  domainPreferencesChanged.emit();
}

void WebTranslationController::savePreferences() {
  defaults.setBool(globalEnabledKey, globallyEnabled);
  WebTranslationDomainPreferences::saveMap(domainPreferences_, defaults);
}

void WebTranslationController::setDomainEngine(WebTranslationEngine engine, const foundation::URL& url) {
  auto key = UserAgentScope::domainFor(url);
  if (!key) return;
  // Edits a copy, because setDomainPreferences compares the new map with the member to decide
  // whether to signal. The entry is replaced whole, so the site's language is read out first;
  // picking an engine also turns the site on.
  auto map = domainPreferences_;
  auto existing = map.find(*key);
  auto language = existing != map.end() ? existing->second.languageCode : std::nullopt;
  map[*key] = WebTranslationDomainPreferences{true, engine, std::move(language)};
  setDomainPreferences(std::move(map));
  WebTranslationDomainPreferences::saveMap(domainPreferences_, defaults);
}

void WebTranslationController::setDomainLanguage(const WebTranslationLanguage& language, const foundation::URL& url) {
  auto key = UserAgentScope::domainFor(url);
  if (!key) return;
  auto map = domainPreferences_;
  auto existing = map.find(*key);
  auto engine = existing != map.end() ? existing->second.engine : std::nullopt;
  map[*key] = WebTranslationDomainPreferences{true, engine, language.code};
  setDomainPreferences(std::move(map));
  WebTranslationDomainPreferences::saveMap(domainPreferences_, defaults);
}

// ---- page states -------------------------------------------------------

const WebTranslationController::PageState* WebTranslationController::currentState(const Page& page) const {
  auto found = pageStates.find(&page);
  if (found == pageStates.end() || found->second.documentRevision != page.documentRevision()) return nullptr;
  return &found->second;
}

bool WebTranslationController::isTranslated(const Page& page) const {
  const auto* state = currentState(page);
  return state && state->isTranslated;
}

bool WebTranslationController::isLoading(const Page& page) const {
  const auto* state = currentState(page);
  return state && state->isLoading;
}

void WebTranslationController::refreshPublishedState() {
  PageState shown;
  if (currentPage) {
    if (const auto* state = currentState(*currentPage)) {
      shown = *state;
      // The revision is left out of the comparison: going from an untranslated revision 3 to an
      // untranslated revision 4 changes nothing a listener can see and emits nothing.
      shown.documentRevision = 0;
    }
  }
  if (shown == published) return;
  published = std::move(shown);
  publishedStateChanged.emit();
}

void WebTranslationController::setPageState(Page& page, bool isTranslated, bool isLoading) {
  pageStates[&page] = PageState{page.documentRevision(), isTranslated, isLoading, std::nullopt};
  refreshPublishedState();
}

void WebTranslationController::clearPageError(Page& page) {
  auto& state = pageStates[&page];
  if (state.documentRevision == page.documentRevision())
    state.errorKey.reset();
  else
    state = PageState{page.documentRevision(), false, false, std::nullopt};
  refreshPublishedState();
}

void WebTranslationController::finishRun(PageID page, int revision, std::optional<std::string> errorKey) {
  auto found = pageStates.find(page);
  // The report may come after the page was forgotten or moved on to another document; its outcome
  // then says nothing about what is shown now.
  if (found == pageStates.end() || found->second.documentRevision != revision) return;
  std::optional<WebTranslationScope> switchedOn;
  bool asked = true;
  if (auto run = tasks.find(page); run != tasks.end()) {
    // Taken out as it is read, so one run can undo its switch at most once. The run itself stays
    // in tasks until it is replaced or cancelled.
    switchedOn = std::exchange(run->second->switchedOn, std::nullopt);
    asked = run->second->asked;
  }
  found->second.isLoading = false;
  found->second.isTranslated = !errorKey;
  found->second.errorKey = errorKey;
  // Failures of another kind leave the switch on. The record is updated before this, so a listener
  // to the preference signals that asks for this page's state already finds the run finished.
  if (switchedOn && errorKey == WebTranslationErrorKeys::unreachable) switchOff(*switchedOn);
  refreshPublishedState();
  if (errorKey && asked && page == currentPage) failed.emit(*errorKey);
}

void WebTranslationController::markSwitchedOn(Page& page, const WebTranslationScope& scope) {
  // Call it after the run has been started: starting puts a new Run with an empty mark into tasks.
  // Without a run it does nothing.
  if (auto run = tasks.find(&page); run != tasks.end()) run->second->switchedOn = scope;
}

void WebTranslationController::switchOff(const WebTranslationScope& scope) {
  if (const auto* domain = std::get_if<WebTranslationScope::Domain>(&scope.value)) {
    auto key = UserAgentScope::domainFor(domain->url);
    if (!key) return;
    auto map = domainPreferences_;
    // Stores an explicit off, which also wins over a global on, and keeps the site's engine and
    // language.
    map[*key].isEnabled = false;
    setDomainPreferences(std::move(map));
    WebTranslationDomainPreferences::saveMap(domainPreferences_, defaults);
  } else if (std::holds_alternative<WebTranslationScope::Global>(scope.value)) {
    setGloballyEnabled(false);
    savePreferences();
  }
}

void WebTranslationController::clearCurrentError() {
  if (!currentPage) return;
  clearPageError(*currentPage);
}

// ---- pages -------------------------------------------------------------

void WebTranslationController::attach(Page& page) {
  currentPage = &page;
  // try_emplace leaves an existing entry alone, so attaching a page again does not connect its
  // signals twice.
  auto [attached, added] = attachedPages.try_emplace(&page, AttachedPage{&page, {}, {}});
  if (added) {
    attached->second.going = page.translationTargetGoing.connect([this, id = PageID(&page)] { forgetPage(id); });
    // A new document leaves the old one's state behind: what is published follows at once.
    attached->second.changed = page.translatableTextChanged.connect([this, id = PageID(&page)] {
      if (currentPage == id) refreshPublishedState();
    });
  }
  // A record of the same document is kept, so attaching during a run does not reset its loading
  // flag.
  auto state = pageStates.find(&page);
  if (state == pageStates.end() || state->second.documentRevision != page.documentRevision())
    pageStates[&page] = PageState{page.documentRevision(), false, false, std::nullopt};
  refreshPublishedState();
}

void WebTranslationController::forgetPage(PageID page) {
  if (auto found = attachedPages.find(page); found != attachedPages.end()) {
    attachedPages.erase(found);
  }
  // With the record gone, a late finishRun for this page returns early.
  pageStates.erase(page);
  cancelRun(page);
  if (currentPage == page) currentPage = nullptr;
  refreshPublishedState();
}

void WebTranslationController::translatePage(Page& page, std::optional<WebTranslationEngine> engine) {
  attach(page);
  const auto& url = page.currentURL();
  if (!url) return;
  const auto preferences = effectivePreferences(*url);
  startTranslation(page, engine.value_or(preferences.engine), preferences.language);
}

void WebTranslationController::translateParagraphs(Page& page) {
  attach(page);
  if (!page.currentURL()) return;
  // Takes the global language; a site's own language does not apply to paragraph translation.
  startParagraphTranslation(page, language_);
}

void WebTranslationController::pageDidLoad(Page& page) {
  attach(page);
  const auto& url = page.currentURL();
  if (!url || page.isPrivateBrowsing()) return;
  // isTranslated and isLoading look at the current document, so a second load report for the same
  // document starts no second run.
  if (!effectivePreferences(*url).isEnabled || isTranslated(page) || isLoading(page)) return;
  applyEffectivePreferences(page);
  // A Run begins as asked for, so this is set after the start; from here on finishRun publishes an
  // error without emitting failed.
  if (auto run = tasks.find(&page); run != tasks.end()) run->second->asked = false;
}

void WebTranslationController::applyEffectivePreferences(Page& page) {
  const auto& url = page.currentURL();
  if (!url) return;
  const auto preferences = effectivePreferences(*url);
  if (preferences.isEnabled)
    startTranslation(page, preferences.engine, preferences.language);
  else
    restoreOriginal(page);
}

void WebTranslationController::restoreOriginal(Page& page) {
  cancelRun(&page);
  setPageState(page, false, false);
  page.clearPageTranslation([](int) {});
}

void WebTranslationController::restoreAllPages() {
  // Works on a copied list, because restoring emits signals and a listener could make
  // attachedPages change; the second lookup skips pages forgotten meanwhile, comparing the pointer
  // without following it.
  std::vector<Page*> pages;
  for (const auto& [id, attached] : attachedPages) pages.push_back(attached.page);
  for (Page* page : pages)
    if (attachedPages.contains(page)) restoreOriginal(*page);
}

// ---- runs --------------------------------------------------------------

WebTranslationRunContext WebTranslationController::runContext(Page& page, Run& run,
                                                              const WebTranslationLanguage& language) {
  const int revision = page.documentRevision();
  // finish carries the page's id and the starting revision, so it does not touch the page itself
  // when called. paragraphStyle is a function so that a style changed during the run is picked up
  // at the next call. The context shares ownership of the client, which currentClient may replace
  // meanwhile.
  return WebTranslationRunContext{
      .page = &page,
      .revision = revision,
      .language = language,
      .live = run.live.weak(),
      .client = currentClient(),
      .timing = options.timing,
      .finish = [this, id = PageID(&page),
                 revision](std::optional<std::string> errorKey) { finishRun(id, revision, std::move(errorKey)); },
      .paragraphStyle = [this] { return paragraphStyle_; },
  };
}

std::shared_ptr<const WebTranslationClient> WebTranslationController::currentClient() {
  // The settings are read again for each run, and an unchanged client is reused, which keeps its
  // open connections.
  auto services = WebTranslationServices::load(defaults);
  if (!client || client->settings().services != services) {
    client = std::make_shared<const WebTranslationClient>(WebTranslationClient::Configuration{
        std::move(services), options.http, options.retryPause, listTranslationConcurrency});
  }
  return client;
}

void WebTranslationController::startTranslation(Page& page, WebTranslationEngine engine,
                                                const WebTranslationLanguage& language) {
  cancelRun(&page);
  // The page counts as translated from the start, so toggling the page scope while it loads
  // restores the original.
  setPageState(page, true, true);
  auto run = std::make_unique<Run>();
  Run* started = run.get();
  // Owned by tasks before it begins, because finishRun looks the run up there.
  tasks[&page] = std::move(run);
  // A run may report at once; a run cancelled meanwhile stays owned among the retired ones.
  started->task = runPageTranslation(runContext(page, *started, language), engine);
}

void WebTranslationController::startParagraphTranslation(Page& page, const WebTranslationLanguage& language) {
  // Page and paragraph runs share the one slot per page, so starting either cancels the other.
  cancelRun(&page);
  setPageState(page, true, true);
  auto run = std::make_unique<Run>();
  Run* started = run.get();
  tasks[&page] = std::move(run);
  started->task = runParagraphTranslation(runContext(page, *started, language));
}

void WebTranslationController::cancelRun(PageID page) {
  auto found = tasks.find(page);
  if (found == tasks.end()) return;
  auto run = std::move(found->second);
  tasks.erase(found);
  run->live.end();
  retiredRuns.push_back(std::move(run));
  // One pending sweep is enough, since it clears whatever has been retired by the time it runs.
  if (!retiredSweep.isActive())
    retiredSweep = runtime::runAfter(std::chrono::milliseconds(0), [this] { retiredRuns.clear(); });
}

// ---- the panel's scopes ------------------------------------------------

WebTranslationScope WebTranslationController::scopeFor(const WebTranslationScope& scope, const Page& page) const {
  if (page.isPrivateBrowsing() && std::holds_alternative<WebTranslationScope::Domain>(scope.value))
    return WebTranslationScope::page();
  return scope;
}

WebTranslationEffectivePreferences WebTranslationController::preferences(const WebTranslationScope& scope) const {
  if (const auto* domain = std::get_if<WebTranslationScope::Domain>(&scope.value))
    return effectivePreferences(domain->url);
  if (std::holds_alternative<WebTranslationScope::Page>(scope.value)) {
    // For the page scope, on means that the current page is published as translated, whatever the
    // switches say. The global engine and language stand in when the page has no URL.
    WebTranslationEffectivePreferences preferences{published.isTranslated, engine_, language_};
    if (currentPage && currentPage->currentURL()) {
      const auto page = effectivePreferences(*currentPage->currentURL());
      preferences.engine = page.engine;
      preferences.language = page.language;
    }
    return preferences;
  }
  return WebTranslationEffectivePreferences{globallyEnabled, engine_, language_};
}

void WebTranslationController::toggleEnabled(const WebTranslationScope& requested, Page& page) {
  attach(page);
  const auto scope = scopeFor(requested, page);
  if (const auto* domain = std::get_if<WebTranslationScope::Domain>(&scope.value)) {
    auto key = UserAgentScope::domainFor(domain->url);
    if (!key) return;
    auto map = domainPreferences_;
    auto existing = map.find(*key);
    WebTranslationDomainPreferences entry;
    if (existing != map.end()) entry = existing->second;
    // Flips what is in effect, not the stored override: with no entry for the site and the global
    // switch on, the result is an explicit off.
    entry.isEnabled = !effectivePreferences(domain->url).isEnabled;
    map[*key] = entry;
    setDomainPreferences(std::move(map));
    WebTranslationDomainPreferences::saveMap(domainPreferences_, defaults);
    applyEffectivePreferences(page);
    if (*entry.isEnabled) markSwitchedOn(page, scope);
  } else if (std::holds_alternative<WebTranslationScope::Page>(scope.value)) {
    if (isTranslated(page))
      restoreOriginal(page);
    else
      translatePage(page);
  } else {
    setGloballyEnabled(!globallyEnabled);
    // Site entries are dropped so that none of them outvotes the new global state.
    setDomainPreferences({});
    savePreferences();
    if (globallyEnabled) {
      applyEffectivePreferences(page);
      markSwitchedOn(page, scope);
    } else {
      // Turning off reaches the attached pages, while turning on translates this page alone;
      // others get their turn in pageDidLoad.
      restoreAllPages();
    }
  }
}

void WebTranslationController::setEngine(WebTranslationEngine engine, const WebTranslationScope& requested,
                                         Page& page) {
  attach(page);
  const auto scope = scopeFor(requested, page);
  // Read before the settings change and after attach, since the page scope answers from the
  // published state of the current page.
  const bool wasOn = preferences(scope).isEnabled;
  if (const auto* domain = std::get_if<WebTranslationScope::Domain>(&scope.value)) {
    setDomainEngine(engine, domain->url);
    applyEffectivePreferences(page);
  } else if (std::holds_alternative<WebTranslationScope::Page>(scope.value)) {
    // The page scope also changes the stored global engine. The run gets the chosen engine
    // directly, because a site entry could name another one.
    setEngineValue(engine);
    if (const auto& url = page.currentURL()) startTranslation(page, engine, effectivePreferences(*url).language);
  } else {
    setEngineValue(engine);
    setGloballyEnabled(true);
    setDomainPreferences({});
    savePreferences();
    applyEffectivePreferences(page);
  }
  // A switch that was already on is not marked, so an unreachable service does not turn off what
  // this choice did not turn on.
  if (!wasOn) markSwitchedOn(page, scope);
}

void WebTranslationController::setLanguage(const WebTranslationLanguage& language, const WebTranslationScope& requested,
                                           Page& page) {
  attach(page);
  const auto scope = scopeFor(requested, page);
  const bool wasOn = preferences(scope).isEnabled;
  if (const auto* domain = std::get_if<WebTranslationScope::Domain>(&scope.value)) {
    setDomainLanguage(language, domain->url);
    applyEffectivePreferences(page);
  } else if (std::holds_alternative<WebTranslationScope::Page>(scope.value)) {
    setLanguage(language);
    // The engine comes from the site's effective settings; the language is passed as chosen, even
    // where a site entry names another.
    if (const auto& url = page.currentURL()) startTranslation(page, effectivePreferences(*url).engine, language);
  } else {
    setLanguage(language);
    setGloballyEnabled(true);
    setDomainPreferences({});
    savePreferences();
    applyEffectivePreferences(page);
  }
  if (!wasOn) markSwitchedOn(page, scope);
}
