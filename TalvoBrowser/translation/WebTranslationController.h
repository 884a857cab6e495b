#pragma once
// The translation model of one window: the global settings and the per-site
// overrides (stored in the user defaults), the preferences that apply to a
// page, a small state per page (translated, loading, error), the published
// state of the page attached last, and the one translation run of each page.
// Main thread only.
//
// A page state counts only for the document it was made on: a navigation
// leaves it behind, and the page reads as not translated. Pages are not
// owned: the state and run of a page are dropped when the page goes.
#include "nembra/WebPageTranslation.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"
#include "runtime/Task.h"
#include "translation/WebTranslationClient.h"
#include "translation/WebTranslationRunTiming.h"
#include "translation/WebTranslationSettings.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace runtime {
class UserDefaults;
}
struct WebTranslationRunContext;

class WebTranslationController : public sigc::trackable {
public:
  using Page = nembra::WebTranslationTarget;

  static constexpr const char* engineKey = "talvo.translation.engine.v1";
  static constexpr const char* languageKey = "talvo.translation.language.v1";
  static constexpr const char* paragraphStyleKey = "talvo.translation.paragraph-style.v1";
  static constexpr const char* globalEnabledKey = "talvo.translation.global-enabled.v1";

  struct Options {
    // Certificates the client trusts in place of the system's (tests).
    runtime::HttpClient::Options http;
    std::chrono::milliseconds retryPause{240};
    WebTranslationRunTiming timing;
  };

  explicit WebTranslationController(runtime::UserDefaults& defaults);
  WebTranslationController(runtime::UserDefaults& defaults, Options options);
  ~WebTranslationController();
  WebTranslationController(const WebTranslationController&) = delete;
  WebTranslationController& operator=(const WebTranslationController&) = delete;

  // Published values.
  WebTranslationEngine engine() const { return engine_; }
  const WebTranslationLanguage& language() const { return language_; }
  nembra::WebParagraphTranslationStyle paragraphStyle() const { return paragraphStyle_; }
  bool isGloballyEnabled() const { return globallyEnabled; }
  const WebTranslationDomainMap& domainPreferences() const { return domainPreferences_; }
  // Of the page attached last, for its current document.
  bool isTranslated() const { return published.isTranslated; }
  bool isLoading() const { return published.isLoading; }
  const std::optional<std::string>& errorKey() const { return published.errorKey; }

  sigc::signal<void()> engineChanged;
  sigc::signal<void()> languageChanged;
  sigc::signal<void()> paragraphStyleChanged;
  sigc::signal<void()> globallyEnabledChanged;
  sigc::signal<void()> domainPreferencesChanged;
  // isTranslated, isLoading or errorKey.
  sigc::signal<void()> publishedStateChanged;
  // A run the person asked for, of the page attached last, ended without a
  // translation it could show: the error key. Runs a load starts fail quietly
  // (the panel still shows why).
  sigc::signal<void(const std::string&)> failed;

  // The window's operations.
  void attach(Page& page);
  // With no engine, the page's effective one; runs whether or not translation is on for the site.
  void translatePage(Page& page, std::optional<WebTranslationEngine> engine = std::nullopt);
  void translateParagraphs(Page& page);
  // After every finished load: translates a new document of a site that has translation on.
  // Private pages are never translated on their own.
  void pageDidLoad(Page& page);

  WebTranslationEffectivePreferences effectivePreferences(const foundation::URL& url) const;
  bool isTranslated(const Page& page) const;
  bool isLoading(const Page& page) const;

  // The translation panel's operations.
  WebTranslationEffectivePreferences preferences(const WebTranslationScope& scope) const;
  void toggleEnabled(const WebTranslationScope& scope, Page& page);
  void setEngine(WebTranslationEngine engine, const WebTranslationScope& scope, Page& page);
  void setLanguage(const WebTranslationLanguage& language, const WebTranslationScope& scope, Page& page);
  void clearCurrentError();

  // Stored at once; neither starts a run.
  void setLanguage(const WebTranslationLanguage& language);
  void setParagraphStyle(nembra::WebParagraphTranslationStyle style);

  void restoreOriginal(Page& page);
  void restoreAllPages();

private:
  using PageID = const Page*;
  struct PageState {
    int documentRevision = 0;
    bool isTranslated = false;
    bool isLoading = false;
    std::optional<std::string> errorKey;
    bool operator==(const PageState&) const = default;
  };
  struct Run {
    runtime::LifetimeToken live;
    runtime::Task task;
    // The switch whose turning on started this run; it goes off again when the services cannot be reached.
    std::optional<WebTranslationScope> switchedOn;
    // Started by the person, not by a page load.
    bool asked = true;
  };

  const PageState* currentState(const Page& page) const;
  void refreshPublishedState();
  void setPageState(Page& page, bool isTranslated, bool isLoading);
  void clearPageError(Page& page);
  void finishRun(PageID page, int revision, std::optional<std::string> errorKey);
  void markSwitchedOn(Page& page, const WebTranslationScope& scope);
  void switchOff(const WebTranslationScope& scope);
  void startTranslation(Page& page, WebTranslationEngine engine, const WebTranslationLanguage& language);
  void startParagraphTranslation(Page& page, const WebTranslationLanguage& language);
  WebTranslationRunContext runContext(Page& page, Run& run, const WebTranslationLanguage& language);
  void replaceRun(PageID page, std::unique_ptr<Run> run);
  void cancelRun(PageID page);
  void applyEffectivePreferences(Page& page);
  void setDomainEngine(WebTranslationEngine engine, const foundation::URL& url);
  void setDomainLanguage(const WebTranslationLanguage& language, const foundation::URL& url);
  void savePreferences();
  void forgetPage(PageID page);
  void setEngineValue(WebTranslationEngine engine);
  void setGloballyEnabled(bool enabled);
  void setDomainPreferences(WebTranslationDomainMap map);
  // Private pages leave no site setting behind: their site scope acts on the page alone.
  WebTranslationScope scopeFor(const WebTranslationScope& scope, const Page& page) const;

  // The client of the current service settings; made again when they change.
  std::shared_ptr<const WebTranslationClient> currentClient();

  runtime::UserDefaults& defaults;
  Options options;
  std::shared_ptr<const WebTranslationClient> client;

  WebTranslationEngine engine_ = WebTranslationEngine::builtIn;
  WebTranslationLanguage language_;
  nembra::WebParagraphTranslationStyle paragraphStyle_ = nembra::WebParagraphTranslationStyle::dashedBorder;
  bool globallyEnabled = false;
  WebTranslationDomainMap domainPreferences_;
  PageState published;

  Page* currentPage = nullptr;
  std::map<PageID, PageState> pageStates;
  std::map<PageID, std::unique_ptr<Run>> tasks;
  struct AttachedPage {
    Page* page = nullptr;
    runtime::ScopedConnection going;
    runtime::ScopedConnection changed;
  };
  std::map<PageID, AttachedPage> attachedPages;
  // Cancelled runs may be on the stack when they are cancelled; they go from the main loop.
  std::vector<std::unique_ptr<Run>> retiredRuns;
  runtime::SourceHandle retiredSweep;
};
