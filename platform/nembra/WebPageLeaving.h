#pragma once
// Whether a page lets itself be left. A page with a before-unload handler asks
// before it goes; the engine's question is put to the person as the browser's
// own (events().leaveAsked), never in the page's words. A tab that closes asks
// its page first through the engine's try-close: the page runs its handler and
// either lets go or asks. The engine's own "close" is not waited for: it also
// comes when the page is merely slow to answer, before the page could ask.
// The page lets go once it answers a small script asked after the try-close:
// its process takes the two in order, so by then it has run its handler.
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
  static void probeAnswered(GObject* view, GAsyncResult* result, gpointer data);
  void finish(bool mayClose);

  WebKitWebView* view;
  WebPageEvents& events;
  std::function<bool()> mayAsk;
  std::vector<gulong> handlers;
  std::vector<std::function<void(bool)>> waiting;
  runtime::SourceHandle answerDeadline;
  // The page has asked the person during this try: its answer is theirs.
  bool personAsked = false;
  unsigned attempts = 0;
  runtime::LifetimeToken lifetime;
};

} // namespace nembra
