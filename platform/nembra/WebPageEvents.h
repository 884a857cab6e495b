#pragma once
// Everything a page tells the browser, as signals: what changed in its state
// and what it asks of its owner. A request that one owner answers (a new
// window, a download, a user agent) is connected with answerWith, which puts
// the new owner in place of the one before; a page without an answer falls
// back to the engine's own behaviour or to none.
#include "foundation/URL.h"
#include "nembra/WebPageValues.h"
#include "nembra/WebSitePreferences.h"
#include "runtime/GLibOwnership.h"

#include <sigc++/signal.h>
#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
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

struct WebPageEvents {
  // State; `changed` follows each of the others except faviconChanged and the rules'.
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
  // An element of the page (a video) went full screen or left it.
  sigc::signal<void()> elementFullscreenChanged;
  sigc::signal<void()> changed;
  // The engine's icon for the page came or went (often after the load finished).
  sigc::signal<void()> faviconChanged;
  // Content rules are in force on the page (after their compile).
  sigc::signal<void()> contentRulesApplied;
  // A rule list did not compile; the page keeps the rules it had.
  sigc::signal<void()> contentRulesFailed;

  // Happenings.
  sigc::signal<void()> navigationCommitted;
  // The page was scrolled by the person (start and resize reports are no scrolling).
  sigc::signal<void(const WebPageScrollSample&)> verticallyScrolled;

  // Requests its owner answers. Without an answer, a download goes on as the
  // engine's own, a link to another application or a user script is dropped,
  // a sign-in is cancelled and a context menu is the engine's.
  sigc::signal<void(WebKitDownload*)> downloadStarted;
  sigc::signal<void(const foundation::URL& target, const std::optional<foundation::URL>& source)>
      externalNavigationRequested;
  // A link asked for a new tab or window; without an answer it is dropped.
  sigc::signal<void(const WebURLRequest&)> newWindowRequested;
  // A script asked for a window it can reach; answered with the new page's
  // view, or none to refuse. Without an answer, newWindowRequested is asked.
  sigc::signal<WebKitWebView*(const WebViewConfiguration&, WebKitNavigationAction*)> newWebViewRequested;
  sigc::signal<void(const WebPageContextElement&)> contextMenuRequested;
  sigc::signal<void(const foundation::URL&)> userScriptRequested;
  sigc::signal<void(const WebHTTPAuthenticationRequest&)> httpAuthenticationRequested;
  // A committed address that carries the browser's own control items.
  sigc::signal<void(const foundation::URL&)> urlControlRequested;
  sigc::signal<void(const foundation::URL&, std::function<void(FlashMemoryChoice)>)> flashMemoryFailed;
  // The user agent and the preferences of the site a navigation goes to; none without an answer.
  sigc::signal<std::optional<std::string>(const foundation::URL&)> userAgentAsked;
  sigc::signal<std::optional<WebSitePreferences>(const foundation::URL&)> sitePreferencesAsked;

  // The page is torn down: its happenings and requests lose their slots.
  void dropAnswers() {
    navigationCommitted.clear();
    verticallyScrolled.clear();
    downloadStarted.clear();
    externalNavigationRequested.clear();
    newWindowRequested.clear();
    newWebViewRequested.clear();
    contextMenuRequested.clear();
    userScriptRequested.clear();
    httpAuthenticationRequested.clear();
    urlControlRequested.clear();
    flashMemoryFailed.clear();
    userAgentAsked.clear();
    sitePreferencesAsked.clear();
  }
};

// Makes slot the one answer to a request, in place of the one before; an
// empty slot leaves the request unanswered.
template <class R, class... Arguments>
void answerWith(sigc::signal<R(Arguments...)>& request, std::type_identity_t<std::function<R(Arguments...)>> slot) {
  request.clear();
  if (slot) request.connect(std::move(slot));
}

} // namespace nembra
