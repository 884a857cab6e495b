#pragma once
// The cookies of a network session, for the requests the browser makes itself
// on a page's behalf (an image to save, the rest of a download, a book's images).
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <vector>

namespace sorvane {

struct SoupCookieFree {
  void operator()(SoupCookie* cookie) const { soup_cookie_free(cookie); }
};
using SessionCookies = std::vector<std::unique_ptr<SoupCookie, SoupCookieFree>>;

// The session a page's view browses on; null without a view.
WebKitNetworkSession* networkSessionOf(WebKitWebView* view);

// Reads every cookie the session holds. The completion runs once on the main
// thread, with none when the read failed or was cancelled.
void readSessionCookies(WebKitNetworkSession* session, GCancellable* cancellable,
                        std::function<void(SessionCookies)> completion);

} // namespace sorvane
