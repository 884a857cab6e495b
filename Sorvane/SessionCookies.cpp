/*
 * Reads a session's cookies asynchronously: readSessionCookies gives WebKit a heap-allocated
 * CookieRead, and cookiesRead takes it back, collects the cookies and runs the completion.
 */
#include "Sorvane/SessionCookies.h"

#include "runtime/GLibOwnership.h"

namespace sorvane {

namespace {

using Completion = std::function<void(SessionCookies)>;

// The session is held while its cookies are read: its cookie manager does not keep it alive.
struct CookieRead {
  runtime::GObjectRef<WebKitNetworkSession> session;
  Completion completion;
};

void cookiesRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CookieRead> read(static_cast<CookieRead*>(data));
  // No error is asked for: a failed or cancelled read gives a null list, which leaves the result
  // empty.
  GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
  SessionCookies cookies;
  for (GList* each = list; each; each = each->next) cookies.emplace_back(static_cast<SoupCookie*>(each->data));
  // Frees the nodes only, since the cookies now belong to the unique_ptrs.
  g_list_free(list);
  read->completion(std::move(cookies));
}

} // namespace

WebKitNetworkSession* networkSessionOf(WebKitWebView* view) {
  return view ? webkit_web_view_get_network_session(view) : nullptr;
}

// The session must not be null, so check what networkSessionOf returned first.
void readSessionCookies(WebKitNetworkSession* session, GCancellable* cancellable, Completion completion) {
  webkit_cookie_manager_get_all_cookies(
      webkit_network_session_get_cookie_manager(session), cancellable, cookiesRead,
      new CookieRead{runtime::GObjectRef<WebKitNetworkSession>::retain(session), std::move(completion)});
}

} // namespace sorvane
