#pragma once
// One tab's page: a WebKitWebView and everything the browser asks of it.
// Main thread only. Loading, navigation, state and the settings of its loads
// are here; the rest is in the parts it owns, each reached by name: what it
// tells (events()), our scripts in it (scripts()), the AI remix (remix()),
// sign-in (signIn()), find (find()), reading modes (readingModes()), the
// translation side (translation()) and whether it may be left (leaving()).
#include "Sorvane/WebsiteDataStorePolicy.h"
#include "nembra/ContentRuleListStore.h"
#include "nembra/WebEngineDefaults.h"
#include "nembra/WebPageControllerInputBridge.h"
#include "nembra/WebPageEvents.h"
#include "nembra/WebPageFind.h"
#include "nembra/WebPageLeaving.h"
#include "nembra/WebPageReadingModes.h"
#include "nembra/WebPageRemix.h"
#include "nembra/WebPageScripts.h"
#include "nembra/WebPageSignIn.h"
#include "nembra/WebPageTranslationScripts.h"
#include "nembra/WebPageValues.h"
#include "nembra/WebSitePreferences.h"
#include "runtime/GLibOwnership.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

#include <sigc++/trackable.h>
#include <webkit/webkit.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nembra {

class WebPageModel : public sigc::trackable {
public:
  WebPageModel(sorvane::BrowsingMode mode, sorvane::WebsiteDataStorePolicy& dataStorePolicy, int accelerationPercent,
               bool nightModeEnabled, bool flashSupportEnabled,
               std::optional<WebViewConfiguration> webViewConfiguration = std::nullopt);
  ~WebPageModel();
  WebPageModel(const WebPageModel&) = delete;
  WebPageModel& operator=(const WebPageModel&) = delete;

  WebPageEvents& events() { return events_; }
  WebPageScripts& scripts() { return *scripts_; }
  WebPageRemix& remix() { return *remix_; }
  WebPageSignIn& signIn() { return *signIn_; }
  WebPageFind& find() { return *find_; }
  WebPageReadingModes& readingModes() const { return *readingModes_; }
  WebPageTranslationScripts& translation() { return *translation_; }
  WebPageLeaving& leaving() { return *leaving_; }

  // Loading and navigation.
  void load(const foundation::URL& url);
  void load(const WebURLRequest& request);
  // An https address typed without a scheme: loads plainHTTPFallback instead
  // when no secure connection comes about (a TLS handshake failure, never a
  // certificate the site presented).
  void load(const foundation::URL& url, const foundation::URL& plainHTTPFallback);
  // Loads a local file. The engine cannot confine a file page's reads to one
  // folder: the file must lie inside readAccessFolder, and file pages never
  // get access to other file URLs.
  bool loadFile(const foundation::URL& file, const foundation::URL& readAccessFolder);
  // Each of these first ends a hung process (isResponsive false), which would
  // never take the request.
  void reload();
  // Stops the load; a hung page's process is ended (endHungProcess).
  void stop();
  void goBack();
  void goForward();
  // The back-and-forward list in the engine's own bytes, to keep with the
  // tab; none for a private page or a view that has been torn down.
  std::optional<std::string> sessionHistory() const;
  // Gives a page that has loaded nothing the list saved from another, and
  // loads its current entry when that is the address given. False when the
  // bytes do not make a list (damaged, another engine's) or the entry is
  // another address: the caller then loads the address itself, after the
  // restored list if there is one.
  bool restoreSessionHistory(std::string_view bytes, const foundation::URL& url);
  // Stops everything and cuts every event's slots; the page loads nothing more.
  void prepareForDestruction();

  // State.
  const sorvane::BrowsingMode& mode() const { return browsingMode; }
  // The page's own title; a document that names itself nothing (a PDF, a
  // picture, a text file) is named after its file.
  const std::string& title() const { return title_; }
  const std::optional<foundation::URL>& currentURL() const { return currentURL_; }
  // The address to restore the tab with: the last committed http(s) or file page.
  const std::optional<foundation::URL>& sessionRestorationURL() const { return sessionRestorationURL_; }
  bool isLoading() const { return isLoading_; }
  // False while the engine finds the page's process not answering (a script
  // that never yields); true again once it answers or ends.
  bool isResponsive() const { return responsive; }
  // Ends a hung page's process: the page then says it was stopped, and a
  // reload loads it in a new one. Nothing happens to a page that answers.
  void endHungProcess();
  // An element of the page fills the window (the engine made its window full screen).
  bool showsElementFullscreen() const { return elementFullscreen; }
  // False until the page is first asked to load something (or the engine
  // starts a load in it): settings that need a reload go to its first load.
  bool hasLoadedAnything() const { return loadAsked; }
  double estimatedProgress() const { return progress; }
  // Back also leaves a failed load that committed nothing: the view still
  // holds the page before it, or none when the failure was its first load.
  bool canGoBack() const;
  bool canGoForward() const;
  // A failed first load: there is no page in this view to go back to.
  bool failedBeforeAnyPage() const;
  // Where the viewport stands in the document ("3/12"), from the page's scroll reports; empty before one.
  const std::string& pageInfo() const { return pageInfo_; }
  // The last load's failure; none after a load without error.
  const std::optional<WebPageLoadError>& loadError() const { return loadError_; }
  // Its detail and its kind alone.
  std::optional<std::string> errorMessage() const {
    return loadError_ ? std::optional(loadError_->detail) : std::nullopt;
  }
  std::optional<WebPageErrorKind> errorKind() const {
    return loadError_ ? std::optional(loadError_->kind) : std::nullopt;
  }
  bool shouldRecordCurrentVisit() const { return shouldRecordVisit; }
  GdkTexture* navigationTransitionSnapshot() const { return transitionSnapshot.get(); }
  int documentRevision() const { return revision; }
  int webFontScale() const { return fontScale; }
  int accelerationPercent() const { return acceleration; }
  bool isNightModeEnabled() const { return nightMode; }
  // The agent the page was given: its site's own, else the custom one; none for defaultUserAgent.
  std::optional<std::string> appliedCustomUserAgent() const {
    return siteUserAgent ? siteUserAgent : userAgentOverride;
  }
  WebKitWebView* webView() const { return view.get(); }
  // On-screen controller input into the page; none once the page is torn down.
  WebControllerInputBridge* controllerInputBridge() const { return controllerInput.get(); }

  // Settings for this and later loads; reload true also reloads the page.
  // Rules are applied (and the page reloaded) only once their compile is done;
  // a page that never loaded anything is not reloaded for them.
  // A null list: no rules. The list is shared with every page, never copied.
  void setContentBlockingRules(ContentRuleListStore::RuleText ruleListJSON, bool reload);
  void setContentBlockingRules(const std::optional<std::string>& ruleListJSON, bool reload);
  void setUserScripts(const std::vector<std::string>& documentStart, const std::vector<std::string>& documentEnd,
                      bool reload);
  void setCustomUserAgent(const std::optional<std::string>& userAgent);
  // Asks events().userAgentAsked again for the shown address (its choice changed).
  void refreshUserAgent();
  void setWebFontScale(int percent);
  void setSitePreferencesScript(const WebSitePreferencesScript& script,
                                const std::optional<std::string>& customFontData,
                                const std::optional<std::string>& customFontMIMEType, bool reload);
  // Swaps the preferences script alone (the custom font stays as it is) and
  // applies its display part to the document shown now, without a reload.
  void updateSitePreferencesScript(const WebSitePreferencesScript& script);
  void setAccelerationPercent(int percent);
  void setNightModeEnabled(bool enabled);
  // True while rules were handed over but their compile has not finished.
  bool isCompilingContentRules() const { return awaitingRules; }

private:
  struct Signals;
  friend struct Signals;

  void buildView(const std::optional<WebViewConfiguration>& configuration);
  void rebuildUserContent();
  void applyPendingRules(runtime::GObjectRef<WebKitUserContentFilter> filter, bool reload, std::uint64_t generation);
  void updateState();
  void setError(std::optional<WebPageLoadError> error);
  void setElementFullscreen(bool shown);
  void setResponsive(bool answers);
  // Ends the hung process quietly before a navigation that it would never take.
  void endHungProcessFor(const char* navigation);
  void navigationCommitted();
  bool decideNavigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void prepareNavigationTo(const foundation::URL& url);
  void applyUserAgent();
  void navigateInHistory(bool forward);
  bool showsUncommittedFailure() const;
  void armLoadTimeout(std::optional<std::chrono::milliseconds> timeout);
  void cancelLoadTimeout();
  void endLoadingNow();
  // Forgets every navigation asked, held or waiting, and the load it started.
  void abandonNavigation();
  void setPageInfo(std::string info);

  sorvane::BrowsingMode browsingMode;
  std::shared_ptr<sorvane::WebsiteDataStore> dataStore;
  runtime::GObjectRef<WebKitWebView> view;
  runtime::GObjectRef<WebKitUserContentManager> userContent;
  std::vector<gulong> handlerIDs;
  std::unique_ptr<WebPageControllerInputBridge> controllerInput;
  runtime::LifetimeToken lifetime;
  bool destroyed = false;
  WebPageEvents events_;

  std::string title_;
  std::string fileTitle; // the committed document's file name when it is no web page
  std::optional<foundation::URL> currentURL_;
  std::optional<foundation::URL> sessionRestorationURL_;
  bool isLoading_ = false;
  bool elementFullscreen = false;
  bool responsive = true;
  // The hung process is being ended for a navigation: its end is no failure.
  bool endingQuietly = false;
  // The navigation last asked (a load, reload or step) until the engine starts
  // it: a process that turns out hung meanwhile is ended and it is asked again.
  std::function<void()> unstartedNavigation;
  runtime::SourceHandle navigationAfterHang;
  bool loadAsked = false;
  double progress = 0;
  std::optional<WebPageLoadError> loadError_;
  bool shouldRecordVisit = false;
  runtime::GObjectRef<GdkTexture> transitionSnapshot;
  int revision = 0;
  bool committingReload = false;
  std::string pageInfo_;

  int fontScale = 100;
  int siteFontScale = 0; // a site's own scale, 0 when it has none
  int acceleration = 100;
  bool nightMode = false;
  bool flashSupport = false;
  std::optional<std::string> userAgentOverride;
  std::optional<std::string> siteUserAgent;
  std::vector<std::string> startScripts, endScripts;
  WebSitePreferencesScript sitePreferences;
  struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
  };
  std::vector<std::unique_ptr<WebKitUserScript, UserScriptUnref>> sitePreferencesUserScripts;
  void addSitePreferencesScripts(WebKitUserContentManager* manager);
  std::optional<std::string> customFontCSS;
  runtime::GObjectRef<WebKitUserContentFilter> contentFilter;
  bool awaitingRules = false; // a rule text is being compiled
  std::uint64_t rulesGeneration = 0;
  runtime::SourceHandle loadTimeout;
  // The secure address being tried and its plain form, until it commits or fails.
  struct PlainHTTPFallback {
    foundation::URL secure, plain;
  };
  std::optional<PlainHTTPFallback> plainFallback;
  runtime::SourceHandle fallbackLoad;
  // Takes the fallback for a failure of its secure address; false when there is none.
  bool fallBackToPlainHTTP(const WebPageLoadError& failure);
  // The secure attempt (of that address, when one is given) ended another way:
  // the page stops counting as loading for it.
  void dropPlainHTTPFallback(const std::optional<foundation::URL>& failedAddress = std::nullopt);
  // The request last asked of load() and the tries left when the engine drops
  // its attempt itself; none once it commits, is stopped, times out or another
  // navigation starts.
  std::optional<WebURLRequest> requested;
  // The engine has started a load since `requested` was asked.
  bool requestedLoadStarted = false;
  // The failed load Back left, which Forward tries again; none once another navigation commits or starts.
  std::optional<WebURLRequest> failedAhead;
  int droppedAttemptRetriesLeft = 0;
  static constexpr int droppedAttemptRetries = 2;
  runtime::SourceHandle droppedAttemptRetry;
  // Loads the request again for a dropped attempt at its address; false when no try is left.
  bool retryDroppedAttempt(const std::optional<foundation::URL>& failedAddress);
  void forgetRequestedLoad();
  // A restored history's first load, until the engine starts it: a load or a step
  // back or forward asked meanwhile is lost by the engine while the page's process
  // starts, so the last one asked waits (a step as an offset from the restored
  // entry) and is taken once the load has started.
  bool restoredLoadStarting = false;
  int heldHistoryOffset = 0;
  std::function<void()> heldLoad;
  runtime::SourceHandle heldNavigation;
  void holdHistoryStep(bool forward);
  void holdLoad(std::function<void()> asked);
  void takeHeldNavigation();
  void dropHeldNavigation();

  // The parts, made once the view is: they go before it.
  std::unique_ptr<WebPageScripts> scripts_;
  std::unique_ptr<WebPageRemix> remix_;
  std::unique_ptr<WebPageSignIn> signIn_;
  std::unique_ptr<WebPageFind> find_;
  std::unique_ptr<WebPageReadingModes> readingModes_;
  std::unique_ptr<WebPageTranslationScripts> translation_;
  std::unique_ptr<WebPageLeaving> leaving_;
};

} // namespace nembra
