#pragma once
// Pages whose tab closed. The engine is asked to close each; a page whose web
// process does not answer (a script that never yields) has that process ended,
// so a hung page never outlives its tab.
#include "runtime/GLibOwnership.h"

#include <webkit/webkit.h>

#include <chrono>
#include <cstddef>

namespace nembra {

struct ClosingWebViews {
  // How long a page may take to close before its process is ended.
  static constexpr std::chrono::milliseconds closeWait{3000};

  // Takes the view out of its owner's hands; it goes once the page closed.
  static void close(runtime::GObjectRef<WebKitWebView> view);
  // Views still waiting for their page to close.
  static std::size_t pending();
};

} // namespace nembra
