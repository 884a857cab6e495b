#pragma once
// What the window's pages ask of it: the controls an address carries, a
// sign-in, a user script to install, and how to go on after an embedded
// player ran out of memory. Each pending request is published until the
// window answers it.
#include <sigc++/signal.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "nembra/WebPageModel.h"
#include "runtime/LifetimeToken.h"
#include "workspace/URLControlRequest.h"
#include "workspace/WorkspacePages.h"

class WorkspacePageRequests {
public:
  static constexpr const char* controlPrefix = "talvobrowser1";
  static constexpr double controlOverrideWindowSeconds = 15.0;

  explicit WorkspacePageRequests(WorkspacePages pages);

  // --- Controls in addresses ---------------------------------------------------
  const std::optional<URLControlRequest>& urlControlRequest() const { return urlControlRequest_; }
  void setURLControlRequest(std::optional<URLControlRequest> request);
  // The selected tab's page reported an address; its first report after a
  // restore only repeats the stored address and is ignored.
  void handleControlURL(const foundation::URL& url, const nembra::WebPageModel& page);
  void overrideURLControls(const std::set<std::string>& names);
  // The page loads its stored address: its next control report is ignored.
  void pageRestoring(const nembra::WebPageModel& page) { restoringPages.insert(&page); }
  void forgetPage(const nembra::WebPageModel& page) { restoringPages.erase(&page); }
  sigc::signal<void()> urlControlRequestChanged;

  // --- User scripts to install ---------------------------------------------------
  const std::optional<foundation::URL>& requestedUserScriptURL() const { return requestedUserScriptURL_; }
  void setRequestedUserScriptURL(std::optional<foundation::URL> url);
  sigc::signal<void()> requestedUserScriptURLChanged;

  // --- Sign-in -------------------------------------------------------------------
  const std::optional<nembra::WebHTTPAuthenticationRequest>& requestedHTTPAuthentication() const {
    return requestedHTTPAuthentication_;
  }
  // A page asks for a sign-in; a pending one is cancelled first.
  void askForHTTPAuthentication(const nembra::WebHTTPAuthenticationRequest& request,
                                std::shared_ptr<nembra::WebPageModel> page);
  void cancelHTTPAuthentication();
  void submitHTTPAuthentication(const std::string& username, const std::string& password);
  void cancelPendingSignIn(const nembra::WebPageModel& page);
  sigc::signal<void()> requestedHTTPAuthenticationChanged;

  // --- Out of memory ---------------------------------------------------------------
  // Asks how to go on after an embedded player ran out of memory: an alert
  // over the topmost window, or retry at once when no window is shown. A
  // window may install its own presenter in place of the alert.
  std::function<void(std::function<void(nembra::FlashMemoryChoice)>)> flashMemoryAlertPresenter;
  static GtkWindow* topmostWindow();
  void presentFlashMemoryAlert(std::function<void(nembra::FlashMemoryChoice)> completion);

  // Gives a page the handlers that report controls and out-of-memory failures here.
  void preparePage(nembra::WebPageModel& page);

private:
  // Ends the pending sign-in request; its id and page (gone pages give none).
  std::optional<std::pair<foundation::UUID, std::shared_ptr<nembra::WebPageModel>>> takeHTTPAuthentication();

  WorkspacePages pages;
  std::optional<foundation::URL> requestedUserScriptURL_;
  std::optional<URLControlRequest> urlControlRequest_;
  std::optional<std::pair<std::set<std::string>, foundation::Date>> schemeControlOverride;
  std::set<const nembra::WebPageModel*> restoringPages;
  std::optional<nembra::WebHTTPAuthenticationRequest> requestedHTTPAuthentication_;
  std::map<foundation::UUID, std::weak_ptr<nembra::WebPageModel>> authenticationPages;
  // Page handlers check it: pages may outlive the window.
  runtime::LifetimeToken lifetime;
};
