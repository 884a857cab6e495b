#pragma once
// Whether a page lets itself be left. A page with a before-unload handler asks
// before it goes; the engine's question is put to the person as the browser's
// own (events().leaveAsked), never in the page's words. A tab that closes asks
// its page first through the engine's try-close: the page runs its handler and
// either lets go or asks.
#include "nembra/WebPageEvents.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

#include <webkit/webkit.h>

#include <functional>
#include <vector>

namespace nembra {

class WebPageLeaving {
public:
  // mayAsk: the page has something to ask with (it loaded something) and its
  // process answers; a hung page never holds a close.
  WebPageLeaving(WebKitWebView* view, WebPageEvents& events, std::function<bool()> mayAsk);
  ~WebPageLeaving();
  WebPageLeaving(const WebPageLeaving&) = delete;
  WebPageLeaving& operator=(const WebPageLeaving&) = delete;

  // Asks the page whether its tab may close. done(true) once it may: no
  // handler asked, the person chose to leave, or the page did not answer
  // within ClosedPageEnding::answerWait; done(false) when the person chose to
  // stay. Once the page asks, the person takes as long as they need. done
  // always runs, on a main-loop turn of its own; asked again meanwhile, both
  // get the one answer.
  void askToClose(std::function<void(bool mayClose)> done);
  bool isAskingToClose() const { return !waiting.empty(); }

  // The page is torn down: a close still asked is granted.
  void end();

private:
  static gboolean scriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data);
  static void closeGranted(WebKitWebView* view, gpointer data);
  void finish(bool mayClose);

  WebKitWebView* view;
  WebPageEvents& events;
  std::function<bool()> mayAsk;
  std::vector<gulong> handlers;
  std::vector<std::function<void(bool)>> waiting;
  runtime::SourceHandle answerDeadline;
  runtime::LifetimeToken lifetime;
};

} // namespace nembra
