#pragma once
// Find in one page: the query, the engine's find controller and the answers
// it owes (WebFindRequests).
#include "nembra/WebFindRequests.h"
#include "nembra/WebPageValues.h"

#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace nembra {

class WebPageFind {
public:
  // userContentChanged rebuilds the page's style sheets, which ask isShowingMatches.
  WebPageFind(WebKitWebView* view, std::function<void()> userContentChanged);
  WebPageFind(const WebPageFind&) = delete;
  WebPageFind& operator=(const WebPageFind&) = delete;

  void updateMatches(const std::string& query, WebFindNavigation navigation,
                     std::function<void(WebFindMatchState)> completion);
  void clearMatches();
  // A query is highlighted in the page (its current match takes our colour).
  bool isShowingMatches() const { return !query.empty(); }

  // The page is torn down: every answer still owed is given at once.
  void end();

private:
  static void counted(WebKitFindController*, guint count, gpointer data);
  static void found(WebKitFindController*, guint count, gpointer data);
  static void failed(WebKitFindController*, gpointer data);
  static void processEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data);
  static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data);

  WebKitWebView* view;
  std::function<void()> userContentChanged;
  std::string query;
  WebFindRequests requests;
  bool engineGone = false;
};

} // namespace nembra
