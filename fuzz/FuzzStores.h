#pragma once
// What a harness that opens stores does after each input, as quitting does:
// the writer threads are joined and the notices posted to the main loop are
// delivered and taken, so no input leaves work or memory to the next one
// (which would also make every input a leak check).
#include <glib.h>

#include "runtime/BackgroundThreads.h"
#include "runtime/StoreReports.h"

inline void settleStores() {
  runtime::endBackgroundThreads();
  while (g_main_context_iteration(nullptr, FALSE)) {}
  (void)runtime::takeStoreNotices();
}
