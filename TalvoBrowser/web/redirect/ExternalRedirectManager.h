#pragma once
// Decides what happens when a page of this window asks to open another
// application: drop the attempt silently, or publish it as the pending request
// the window puts to the user. Keeps per-site attempt counts and block rules
// (saved through the rule store, shared by every window) and counts attempts
// of private tabs apart, in memory only. One manager per window; main thread.
#include <sigc++/sigc++.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "browser-model/ExternalRedirectRule.h"
#include "ledrum/ExternalRedirectRuleStore.h"
#include "web/redirect/ExternalRedirectRequest.h"

class ExternalRedirectManager {
public:
  // The site key of attempts whose URLs name neither a host nor a scheme.
  static constexpr std::string_view unknownSourceKey = "未知来源";

  // Hands an allowed target to the desktop; the completion says whether an application took it.
  using OpenURL = std::function<void(const std::string& url, std::function<void(bool accepted)> completion)>;

  // The window passes the desktop's launcher (openExternalURL); the rules are loaded from the
  // store once, here.
  ExternalRedirectManager(ledrum::ExternalRedirectRuleStore store, OpenURL openURL);
  ExternalRedirectManager(const ExternalRedirectManager&) = delete;
  ExternalRedirectManager& operator=(const ExternalRedirectManager&) = delete;

  const ostrel::ExternalRedirectRuleState& state() const { return ruleState; }
  const std::optional<ExternalRedirectRequest>& pendingRequest() const { return pending; }
  // The window may clear the prompt itself.
  void setPendingRequest(std::optional<ExternalRedirectRequest> request);

  // A page asked to open target; source is the page's own URL when known.
  void handleExternalNavigation(const foundation::URL& target, const std::optional<foundation::URL>& source,
                                bool isPrivate);

  // The prompt's answers. Each acts only on the request that is still pending.
  std::optional<foundation::URL> allow(const ExternalRedirectRequest& request);
  void alwaysBlock(const ExternalRedirectRequest& request); // only from the third attempt on
  void dismiss(const std::optional<ExternalRedirectRequest>& request);

  // allow() and then hand the target to the desktop. whenDone(opened) runs on
  // the main thread unless the request was no longer pending (then nothing
  // happens at all); false also for a target that never leaves the browser.
  void allowAndOpen(const ExternalRedirectRequest& request, std::function<void(bool opened)> whenDone);

  // The last private tab of the window closed: forget private counts and a
  // pending private request.
  void endPrivateSession();

  bool blocksAllSites() const;
  bool isBlocked(std::string_view domain) const;
  void setBlocked(bool blocked, std::string_view domain);
  void setBlocksAllSites(bool on);

  // Web, local and in-page schemes (http, https, file, data, javascript,
  // about, blob) stay inside the browser; a URL without scheme too.
  static bool mayOpenOutsideBrowser(const foundation::URL& url);

  sigc::signal<void()> stateChanged;
  sigc::signal<void()> pendingRequestChanged;

private:
  static std::string normalizedDomain(std::string_view domain);
  static std::string sourceDomain(const std::optional<foundation::URL>& source, const foundation::URL& target);
  std::optional<std::size_t> ruleIndex(std::string_view domain) const;
  void save();
  void publish(std::optional<ExternalRedirectRequest> request);

  ostrel::ExternalRedirectRuleState ruleState;
  std::optional<ExternalRedirectRequest> pending;
  ledrum::ExternalRedirectRuleStore store;
  std::unordered_map<std::string, std::int64_t> privateAttemptCounts;
  OpenURL openURL;
};
