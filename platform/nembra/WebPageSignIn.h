#pragma once
// A page's HTTP sign-in challenges: each is told through the page's events
// and waits for an answer; one without anybody to ask is cancelled at once.
#include "nembra/WebPageEvents.h"

#include "runtime/GLibOwnership.h"

#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nembra {

class WebPageSignIn {
public:
  explicit WebPageSignIn(WebPageEvents& events);
  ~WebPageSignIn();
  WebPageSignIn(const WebPageSignIn&) = delete;
  WebPageSignIn& operator=(const WebPageSignIn&) = delete;

  // The pending challenges, oldest first.
  std::vector<WebHTTPAuthenticationRequest> pendingRequests() const;
  void cancel(const foundation::UUID& requestID);
  void submit(const foundation::UUID& requestID, const std::string& username, const std::string& password);

  // The page's own proxy asks for this user and password: answered here, never
  // told as a sign-in; an answer refused once is not given again.
  void answerProxyWith(std::string username, std::string password);

  // The engine's "authenticate": false for challenges that are no sign-in (certificates).
  bool challenge(WebKitAuthenticationRequest* request);
  // The page is torn down: every pending challenge is cancelled.
  void end();

private:
  struct Pending {
    WebHTTPAuthenticationRequest request;
    runtime::GObjectRef<WebKitAuthenticationRequest> engineRequest;
    gulong cancelledHandler = 0;
  };
  // Takes the challenge out of the list and stops following it; none when it is not pending.
  std::optional<Pending> take(const foundation::UUID& requestID);
  static void engineCancelled(WebKitAuthenticationRequest* request, gpointer data);

  WebPageEvents& events;
  std::vector<Pending> pending;
  std::optional<std::pair<std::string, std::string>> proxyCredential;
};

} // namespace nembra
