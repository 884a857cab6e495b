/*
 * Keeps the engine's authentication requests open until somebody answers them by id. Each
 * challenge is either handed back to the engine, answered from the stored proxy credential,
 * cancelled, or listed and announced through the page's events. Submitting and cancelling both
 * remove the entry first, so a listed request is answered at most once, and teardown cancels
 * whatever is left.
 */
#include "nembra/WebPageSignIn.h"

#include <algorithm>

namespace nembra {

WebPageSignIn::WebPageSignIn(WebPageEvents& events) : events(events) {}

WebPageSignIn::~WebPageSignIn() { end(); }

std::vector<WebHTTPAuthenticationRequest> WebPageSignIn::pendingRequests() const {
  std::vector<WebHTTPAuthenticationRequest> requests;
  for (const auto& entry : pending) requests.push_back(entry.request);
  return requests;
}

std::optional<WebPageSignIn::Pending> WebPageSignIn::take(const foundation::UUID& requestID) {
  auto found =
      std::find_if(pending.begin(), pending.end(), [&](const Pending& entry) { return entry.request.id == requestID; });
  if (found == pending.end()) return std::nullopt;
  // Moved out before the erase, so the entry's reference keeps the engine request alive until the
  // caller has answered it.
  auto taken = std::move(*found);
  pending.erase(found);
  // Disconnected before the answer, so a "cancelled" signal raised by that answer does not come
  // back to the list.
  g_signal_handler_disconnect(taken.engineRequest.get(), taken.cancelledHandler);
  return taken;
}

void WebPageSignIn::cancel(const foundation::UUID& requestID) {
  if (auto taken = take(requestID)) webkit_authentication_request_cancel(taken->engineRequest.get());
}

void WebPageSignIn::submit(const foundation::UUID& requestID, const std::string& username,
                           const std::string& password) {
  // An unknown id, or one already answered or given up by the engine, does nothing.
  auto taken = take(requestID);
  if (!taken) return;
  WebKitCredential* credential =
      webkit_credential_new(username.c_str(), password.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
  webkit_authentication_request_authenticate(taken->engineRequest.get(), credential);
  webkit_credential_free(credential);
}

void WebPageSignIn::answerProxyWith(std::string username, std::string password) {
  proxyCredential.emplace(std::move(username), std::move(password));
}

bool WebPageSignIn::challenge(WebKitAuthenticationRequest* request) {
  const auto scheme = webkit_authentication_request_get_scheme(request);
  if (scheme == WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED ||
      scheme == WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED ||
      scheme == WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED)
    return false;
  // A retry means the stored credential was refused; sending it again could repeat the challenge
  // forever. Without a stored credential, a proxy challenge is announced like any other.
  if (proxyCredential && webkit_authentication_request_is_for_proxy(request)) {
    if (webkit_authentication_request_is_retry(request)) {
      webkit_authentication_request_cancel(request);
      return true;
    }
    WebKitCredential* credential = webkit_credential_new(
        proxyCredential->first.c_str(), proxyCredential->second.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request, credential);
    webkit_credential_free(credential);
    return true;
  }
  // With no listener nobody could ever answer, and the load would wait on the challenge.
  if (events.httpAuthenticationRequested.empty()) {
    webkit_authentication_request_cancel(request);
    return true;
  }
  // An empty realm counts as no realm.
  const char* realm = webkit_authentication_request_get_realm(request);
  WebHTTPAuthenticationRequest value{foundation::UUID(), webkit_authentication_request_get_host(request),
                                     realm && *realm ? std::optional<std::string>(realm) : std::nullopt,
                                     webkit_authentication_request_is_retry(request) != FALSE};
  pending.push_back({value, runtime::GObjectRef<WebKitAuthenticationRequest>::retain(request)});
  // The engine may give up on the challenge itself (the load was stopped).
  pending.back().cancelledHandler = g_signal_connect(request, "cancelled", G_CALLBACK(engineCancelled), this);
  // Emitted last, because a listener may submit or cancel at once and must find the entry listed.
  // The local copy is passed, since such an answer erases the one in the list.
  events.httpAuthenticationRequested.emit(value);
  return true;
}

void WebPageSignIn::engineCancelled(WebKitAuthenticationRequest* request, gpointer data) {
  // The engine has already cancelled this request, so the entry is only dropped, not answered.
  std::erase_if(static_cast<WebPageSignIn*>(data)->pending,
                [&](const Pending& entry) { return entry.engineRequest.get() == request; });
}

void WebPageSignIn::end() {
  // The list is emptied before the first cancel, so a second call, such as the destructor's after
  // an explicit end, finds nothing to do. The handlers carry this object's pointer and must be
  // gone before it is.
  for (auto entry : std::exchange(pending, {})) {
    g_signal_handler_disconnect(entry.engineRequest.get(), entry.cancelledHandler);
    webkit_authentication_request_cancel(entry.engineRequest.get());
  }
}

} // namespace nembra
