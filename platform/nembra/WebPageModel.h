#pragma once
// One tab's page: a WebKitWebView and everything the browser asks of it.
// Main thread only. State changes are published through the signals below;
// the handlers are installed by the page's owners and called when the event
// happens (a cleared handler is never called).
#include "Sorvane/WebsiteDataStorePolicy.h"
#include "nembra/ContentRuleListStore.h"
#include "nembra/WebAIRemix.h"
#include "nembra/WebFindRequests.h"
#include "nembra/WebPageControllerInputBridge.h"
#include "nembra/WebPageTranslation.h"
#include "nembra/WebPageValues.h"
#include "nembra/WebSitePreferences.h"
#include "runtime/GLibOwnership.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

#include <sigc++/signal.h>
#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nembra {

// A request to load: the address plus header fields. The engine has no
// per-request time-out; a page stops a load that outlives timeoutInterval.
struct WebURLRequest {
  enum class CachePolicy { useProtocolCachePolicy, reloadIgnoringCache };
  foundation::URL url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::chrono::milliseconds> timeoutInterval;
  CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
};

// What a page opened by script must be built with: a view related to the
// opener, so the engine can hand the new window its content.
struct WebViewConfiguration {
  runtime::GObjectRef<WebKitWebView> relatedView;
};

enum class WebSnapshotRegion { visible, fullPage };

class WebPageModel : public sigc::trackable, public WebTranslationTarget {
public:
  WebPageModel(sorvane::BrowsingMode mode, sorvane::WebsiteDataStorePolicy& dataStorePolicy, int accelerationPercent,
               bool nightModeEnabled, bool flashSupportEnabled,
               std::optional<WebViewConfiguration> webViewConfiguration = std::nullopt);
  ~WebPageModel() override;
  WebPageModel(const WebPageModel&) = delete;
  WebPageModel& operator=(const WebPageModel&) = delete;

  // Process-wide engine settings; once, before the first page.
  static void prepareWebContentProcessDefaults();
  // Whether pages made from now on are composited with GL (the default), or
  // drawn and composited by the processor: where GL is software only, the
  // engine's GL compositor costs each web process its start and memory.
  static void setPagesCompositedWithGL(bool withGL);
  static constexpr const char* nativeFlashPreferenceKey = "talvo.web.native-flash.v1";
  static bool nativeFlashPreferred();
  static void setNativeFlashPreferred(bool preferred);
  // What a page sends when it is given no user agent: a phone browser's
  // identity, ending in the browser's own feature code.
#define TALVO_DEFAULT_USER_AGENT_FEATURE_CODE "TalvoBrowser/1"
  static constexpr const char* defaultUserAgentFeatureCode = TALVO_DEFAULT_USER_AGENT_FEATURE_CODE;
  static constexpr const char* defaultUserAgent =
      "Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
      "Version/18.0 Mobile/15E148 Safari/604.1 " TALVO_DEFAULT_USER_AGENT_FEATURE_CODE;
#undef TALVO_DEFAULT_USER_AGENT_FEATURE_CODE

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
  void reload();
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
  // Stops everything and detaches every handler; the page loads nothing more.
  void prepareForDestruction();

  // State.
  const sorvane::BrowsingMode& mode() const { return browsingMode; }
  const std::string& title() const { return title_; }
  const std::optional<foundation::URL>& currentURL() const override { return currentURL_; }
  // The address to restore the tab with: the last committed http(s) or file page.
  const std::optional<foundation::URL>& sessionRestorationURL() const { return sessionRestorationURL_; }
  bool isLoading() const { return isLoading_; }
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
  // Reading modes switched by the toggles below; a new document starts with all off.
  bool isReaderModeEnabled() const { return readerMode; }
  bool isVerticalReaderModeEnabled() const { return verticalReaderMode; }
  bool isAudioOnlyModeEnabled() const { return audioOnly; }
  // A reader-mode toggle is running.
  bool isReaderModeTransitioning() const { return pendingReaderToggles > 0; }
  // The last load's failure; none after a load without error.
  const std::optional<WebPageLoadError>& loadError() const { return loadError_; }
  // Its detail and its kind alone.
  std::optional<std::string> errorMessage() const { return loadError_ ? std::optional(loadError_->detail) : std::nullopt; }
  std::optional<WebPageErrorKind> errorKind() const { return loadError_ ? std::optional(loadError_->kind) : std::nullopt; }
  bool shouldRecordCurrentVisit() const { return shouldRecordVisit; }
  GdkTexture* navigationTransitionSnapshot() const { return transitionSnapshot.get(); }
  int documentRevision() const override { return revision; }
  int webFontScale() const { return fontScale; }
  int accelerationPercent() const { return acceleration; }
  bool isNightModeEnabled() const { return nightMode; }
  bool isFlashSupportEnabled() const { return flashSupport; }
  const std::optional<std::string>& customUserAgent() const { return userAgentOverride; }
  // The agent the page was given: its site's own, else the custom one; none for defaultUserAgent.
  std::optional<std::string> appliedCustomUserAgent() const { return siteUserAgent ? siteUserAgent : userAgentOverride; }
  WebKitWebView* webView() const { return view.get(); }
  // On-screen controller input into the page; none once the page is torn down.
  WebControllerInputBridge* controllerInputBridge() const { return controllerInput.get(); }
  // The pending sign-in challenges, oldest first.
  std::vector<WebHTTPAuthenticationRequest> pendingHTTPAuthentications() const;

  sigc::signal<void()> titleChanged;
  sigc::signal<void()> currentURLChanged;
  sigc::signal<void()> sessionRestorationURLChanged;
  sigc::signal<void()> loadingChanged;
  sigc::signal<void()> progressChanged;
  sigc::signal<void()> errorChanged;
  sigc::signal<void()> backForwardChanged;
  sigc::signal<void()> navigationTransitionSnapshotChanged;
  sigc::signal<void()> documentRevisionChanged;
  sigc::signal<void()> pageInfoChanged;
  sigc::signal<void()> readingModesChanged;
  // Any of the above.
  sigc::signal<void()> changed;
  // The engine's icon for the page came or went (often after the load finished).
  sigc::signal<void()> faviconChanged;

  // Settings for this and later loads; reload true also reloads the page.
  // Rules are applied (and the page reloaded) only once their compile is done;
  // a page that never loaded anything is not reloaded for them.
  // A null list: no rules. The list is shared with every page, never copied.
  void setContentBlockingRules(ContentRuleListStore::RuleText ruleListJSON, bool reload);
  void setContentBlockingRules(const std::optional<std::string>& ruleListJSON, bool reload);
  void setUserScripts(const std::vector<std::string>& documentStart, const std::vector<std::string>& documentEnd,
                      bool reload);
  void setCustomUserAgent(const std::optional<std::string>& userAgent);
  // Asks userAgentProvider again for the shown address (its choice changed).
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
  // Emitted when content rules are in force on the page (after the compile).
  sigc::signal<void()> contentRulesApplied;
  // Emitted when a rule list does not compile; the page keeps the rules it had.
  sigc::signal<void()> contentRulesFailed;

  // Sign-in answers.
  void cancelHTTPAuthentication(const foundation::UUID& requestID);
  void submitHTTPAuthentication(const foundation::UUID& requestID, const std::string& username,
                                const std::string& password);

  // Page commands.
  void pageUp();
  void pageDown();
  void jumpToTop();
  void jumpToBottom();
  void toggleAudioOnlyMode();
  void updateFindMatches(const std::string& query, WebFindNavigation navigation,
                         std::function<void(WebFindMatchState)> completion);
  void clearFindMatches();

  // Asynchronous reads; each completion runs once, on the main thread.
  void visibleText(int maximumLength, std::function<void(std::string)> completion);
  void aiPageSnapshot(int maximumTextLength, int maximumLinkCount, int maximumHTMLLength,
                      std::function<void(WebAIPageSnapshot)> completion);
  void epubDocumentSnapshot(int maximumCharacters, std::function<void(std::optional<WebEPUBDocumentSnapshot>)> completion);
  void toggleReaderMode(std::function<void(WebReaderModeToggleResult)> completion);
  void toggleVerticalReaderMode(std::function<void(WebReaderModeToggleResult)> completion);
  void contextMenuElement(double x, double y, std::function<void(std::optional<WebPageContextElement>)> completion);
  void declaredIconData(std::size_t maximumByteCount, std::function<void(std::optional<std::string>)> completion);
  void declaredIconURLs(int maximumCount, std::function<void(std::vector<foundation::URL>)> completion);
  // Image of the visible area or of the whole document (none on failure).
  void snapshot(WebSnapshotRegion region, std::function<void(runtime::GObjectRef<GdkTexture>)> completion);
  // Runs a function body in the page with named arguments; the result is its
  // JSON text, or none when the script threw.
  void evaluateScript(const std::string& functionBody, const nlohmann::json& arguments,
                      std::function<void(std::optional<nlohmann::json>)> completion);

  // AI page remix. Patches are style elements our script world keeps; each
  // operation refuses a page whose key differs from expectedPageKey. A
  // replay is a script of this view that re-applies a patch after reloads of
  // that page only; it survives the workspace's user-script pushes.
  void aiRemixVisualSnapshot(std::function<void(std::optional<WebAIRemixVisualSnapshot>)> completion);
  void applyAIRemixCSS(const std::string& patchID, const std::string& css, const std::string& expectedPageKey,
                       std::function<void(WebAIRemixPatchResult)> completion);
  void removeAIRemixCSS(const std::string& patchID, const std::string& expectedPageKey,
                        std::function<void(WebAIRemixPatchResult)> completion);
  void clearAIRemixCSS(const std::string& expectedPageKey, std::function<void(WebAIRemixPatchResult)> completion);
  void installAIRemixRefreshReplay(const std::string& id, const std::string& expectedPageKey, const std::string& source);
  void removeAIRemixRefreshReplay(const std::string& id);
  void clearAIRemixRefreshReplays();
  std::size_t aiRemixRefreshReplayCount() const { return remixReplays.size(); }

  // Translation of the top document (WebTranslationTarget).
  bool isPrivateBrowsing() const override { return browsingMode.isPrivate(); }
  void clearPageTranslation(std::function<void(int)> completion) override;
  void beginIncrementalTranslation(std::function<void(bool)> completion) override;
  void nextIncrementalTranslationBatch(int maximumCount, std::function<void(WebTranslationWorkBatch)> completion) override;
  void applyIncrementalTranslations(const std::vector<WebTranslationReplacement>& replacements,
                                    std::function<void(int)> completion) override;
  void releaseIncrementalTranslationItems(const std::vector<std::string>& identifiers,
                                          std::function<void()> completion) override;
  void paragraphTranslationSegments(int maximumCount, int maximumCharacters,
                                    std::function<void(std::vector<std::string>)> completion) override;
  void applyParagraphTranslations(const std::vector<std::string>& translations, const std::string& languageCode,
                                  WebParagraphTranslationStyle style, std::function<void(int)> completion) override;

  // Handlers.
  std::function<void(WebKitDownload*)> downloadHandler;
  std::function<void(const foundation::URL& target, const std::optional<foundation::URL>& source)> externalNavigationHandler;
  std::function<void(const WebURLRequest&)> newWindowNavigationHandler;
  std::function<WebKitWebView*(const WebViewConfiguration&, WebKitNavigationAction*)> newWindowWebViewHandler;
  std::function<void()> navigationCommitHandler;
  std::function<void(const WebPageScrollSample&)> verticalScrollHandler;
  void setContextMenuHandler(std::function<void(const WebPageContextElement&)> handler);
  std::function<std::optional<std::string>(const foundation::URL&)> userAgentProvider;
  std::function<std::optional<WebSitePreferences>(const foundation::URL&)> sitePreferencesProvider;
  std::function<void(const foundation::URL&)> userScriptNavigationHandler;
  std::function<void(const WebHTTPAuthenticationRequest&)> httpAuthenticationHandler;
  std::function<void(const foundation::URL&)> urlControlHandler;
  std::function<void(const foundation::URL&, std::function<void(FlashMemoryChoice)>)> flashMemoryFailureHandler;

private:
  struct Signals;
  friend struct Signals;

  void buildView(const std::optional<WebViewConfiguration>& configuration);
  void rebuildUserContent();
  void addRemixReplays(WebKitUserContentManager* manager) const;
  void applyPendingRules(runtime::GObjectRef<WebKitUserContentFilter> filter, bool reload, std::uint64_t generation);
  void updateState();
  void setError(std::optional<WebPageLoadError> error);
  void navigationCommitted();
  bool decideNavigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void prepareNavigationTo(const foundation::URL& url);
  void applyUserAgent();
  void navigateInHistory(bool forward);
  bool showsUncommittedFailure() const;
  void connectFindController();
  void runResourceScript(const char* resource, const nlohmann::json& arguments,
                         std::function<void(std::optional<nlohmann::json>)> completion);
  void runTranslationScript(const nlohmann::json& arguments, std::function<void(std::optional<nlohmann::json>)> completion);
  void armLoadTimeout(std::optional<std::chrono::milliseconds> timeout);
  void cancelLoadTimeout();
  void endLoadingNow();
  void setPageInfo(std::string info);
  void runReaderToggle(bool vertical, std::function<void(WebReaderModeToggleResult)> completion);
  void resetReadingModes();

  sorvane::BrowsingMode browsingMode;
  std::shared_ptr<sorvane::WebsiteDataStore> dataStore;
  runtime::GObjectRef<WebKitWebView> view;
  runtime::GObjectRef<WebKitUserContentManager> userContent;
  std::vector<gulong> handlerIDs;
  std::unique_ptr<WebPageControllerInputBridge> controllerInput;
  runtime::LifetimeToken lifetime;
  bool destroyed = false;

  std::string title_;
  std::optional<foundation::URL> currentURL_;
  std::optional<foundation::URL> sessionRestorationURL_;
  bool isLoading_ = false;
  bool loadAsked = false;
  double progress = 0;
  std::optional<WebPageLoadError> loadError_;
  bool shouldRecordVisit = false;
  runtime::GObjectRef<GdkTexture> transitionSnapshot;
  int revision = 0;
  bool committingReload = false;
  std::string pageInfo_;
  bool readerMode = false;
  bool verticalReaderMode = false;
  bool audioOnly = false;
  int pendingReaderToggles = 0;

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
  int droppedAttemptRetriesLeft = 0;
  static constexpr int droppedAttemptRetries = 2;
  runtime::SourceHandle droppedAttemptRetry;
  // Loads the request again for a dropped attempt at its address; false when no try is left.
  bool retryDroppedAttempt(const std::optional<foundation::URL>& failedAddress);
  void forgetRequestedLoad();

  struct PendingAuthentication {
    WebHTTPAuthenticationRequest request;
    runtime::GObjectRef<WebKitAuthenticationRequest> engineRequest;
    gulong cancelledHandler = 0;
  };
  std::vector<PendingAuthentication> authentications;

  std::string findQuery;
  WebFindRequests findRequests;
  bool findEngineGone = false;

  std::function<void(const WebPageContextElement&)> contextMenuHandler;

  void runRemixPatchScript(const char* action, const std::string& patchID, const std::string& css,
                           const std::string& expectedPageKey, std::function<void(WebAIRemixPatchResult)> completion);
  // Replay id -> its page key and source.
  std::map<std::string, std::pair<std::string, std::string>> remixReplays;
};

} // namespace nembra
