#pragma once
// Everything a page tells the browser: what changed in its state and what
// happened to it, as signals any number of listeners connect, and what it asks
// of its owner, as requests. A request (a new window, a context menu, a user
// agent) has one answer, given with answerWith, which puts the new answer in
// place of the one before; a page without an answer falls back to the
// engine's own behaviour or to none. A signal cannot be answered and a request
// cannot be connected to: the compiler keeps them apart.
#include "foundation/URL.h"
#include "nembra/LeaveQuestion.h"
#include "nembra/WebPageValues.h"
#include "nembra/WebSitePreferences.h"
#include "runtime/GLibOwnership.h"

#include <sigc++/signal.h>
#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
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

template <class Signature>
class PageRequest;

// A question the page asks its owner, answered by one slot at a time.
template <class R, class... Arguments>
class PageRequest<R(Arguments...)> {
public:
  using Answer = std::function<R(Arguments...)>;

  bool empty() const { return answer.empty(); }
  // Without an answer, a request with a result gives the result's empty value.
  R emit(Arguments... arguments) const { return answer.emit(std::forward<Arguments>(arguments)...); }

private:
  template <class Result, class... Taken>
  friend void answerWith(PageRequest<Result(Taken...)>& request, typename PageRequest<Result(Taken...)>::Answer slot);

  sigc::signal<R(Arguments...)> answer;
};

// Makes slot the one answer to a request, in place of the one before; an
// empty slot leaves the request unanswered.
template <class R, class... Arguments>
void answerWith(PageRequest<R(Arguments...)>& request, typename PageRequest<R(Arguments...)>::Answer slot) {
  request.answer.clear();
  if (slot) request.answer.connect(std::move(slot));
}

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
  // The page's process stopped answering (a script that never yields), or answers again.
  sigc::signal<void()> responsivenessChanged;
  sigc::signal<void()> changed;
  // The engine's icon for the page came or went (often after the load finished).
  sigc::signal<void()> faviconChanged;
  // Content rules are in force on the page (after their compile).
  sigc::signal<void()> contentRulesApplied;
  // A rule list did not compile; the page keeps the rules it had.
  sigc::signal<void()> contentRulesFailed;

  // Happenings, heard by every listener.
  sigc::signal<void()> navigationCommitted;
  // A load was stopped before it committed: the page still shows what it showed before.
  sigc::signal<void()> loadStopped;
  // The page was scrolled by the person (start and resize reports are no scrolling).
  sigc::signal<void(const WebPageScrollSample&)> verticallyScrolled;
  // The page's load became a download. Nobody listening, it goes on as the engine's own.
  sigc::signal<void(WebKitDownload*)> downloadStarted;

  // Requests its owner answers. Without an answer, a link to another
  // application or a user script is dropped, a sign-in is cancelled and a
  // context menu is the engine's.
  PageRequest<void(const foundation::URL& target, const std::optional<foundation::URL>& source)>
      externalNavigationRequested;
  // A link asked for a new tab or window; without an answer it is dropped.
  PageRequest<void(const WebURLRequest&)> newWindowRequested;
  // A script asked for a window it can reach; answered with the new page's
  // view, or none to refuse. Without an answer, newWindowRequested is asked.
  PageRequest<WebKitWebView*(const WebViewConfiguration&, WebKitNavigationAction*)> newWebViewRequested;
  PageRequest<void(const WebPageContextElement&)> contextMenuRequested;
  PageRequest<void(const foundation::URL&)> userScriptRequested;
  PageRequest<void(const WebHTTPAuthenticationRequest&)> httpAuthenticationRequested;
  // A committed address that carries the browser's own control items.
  PageRequest<void(const foundation::URL&)> urlControlRequested;
  PageRequest<void(const foundation::URL&, std::function<void(FlashMemoryChoice)>)> flashMemoryFailed;
  // The user agent and the preferences of the site a navigation goes to; none without an answer.
  PageRequest<std::optional<std::string>(const foundation::URL&)> userAgentAsked;
  PageRequest<std::optional<WebSitePreferences>(const foundation::URL&)> sitePreferencesAsked;
  // The page asks before it is left (its before-unload handler). Without an
  // answer it leaves; an answer that lets the question go unanswered stays.
  PageRequest<void(const LeaveQuestion&)> leaveAsked;

  // The page is torn down: its happenings lose their listeners and its requests their answers.
  void dropAnswers() {
    navigationCommitted.clear();
    loadStopped.clear();
    verticallyScrolled.clear();
    downloadStarted.clear();
    answerWith(externalNavigationRequested, {});
    answerWith(newWindowRequested, {});
    answerWith(newWebViewRequested, {});
    answerWith(contextMenuRequested, {});
    answerWith(userScriptRequested, {});
    answerWith(httpAuthenticationRequested, {});
    answerWith(urlControlRequested, {});
    answerWith(flashMemoryFailed, {});
    answerWith(userAgentAsked, {});
    answerWith(sitePreferencesAsked, {});
    answerWith(leaveAsked, {});
  }
};

} // namespace nembra
