#pragma once
// What becomes of a page whose tab closed. The engine closes a page only when
// its view goes, and every call it has not answered yet (a script run, a
// snapshot) holds the view: a page whose script never yields would keep its
// view, and its web process busy, until the program quits. So each closed view
// is asked one small question: a page that answers goes as soon as nothing else
// holds its view; the web process of one that has not answered within
// answerWait is ended, which also answers everything it was asked.
#include "runtime/GLibOwnership.h"

#include <webkit/webkit.h>

#include <chrono>
#include <cstddef>

namespace nembra {

struct ClosedPageEnding {
  // Longer than the engine waits before it calls a web process unresponsive
  // (3 s): a busy machine's slow answer is not taken for a hung page.
  static constexpr std::chrono::milliseconds answerWait{5000};

  // Takes the view of a page that loads nothing more, whose handlers are cut
  // and which is in no widget. Main thread.
  static void end(runtime::GObjectRef<WebKitWebView> view);
  // Closed views whose page has not answered yet.
  static std::size_t waiting();
};

} // namespace nembra
