#pragma once
// Fresh standard settings for the next test, once the windows a test closed are gone.
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"

namespace testsupport {

// A closed window is deleted on an idle turn after it leaves the application; until then its pages still
// report to it and it saves its session into the standard settings, which must still be there.
inline void resetSettingsOnceClosedWindowsAreGone() {
  runQueuedWork();
  runtime::UserDefaults::resetStandard();
}

} // namespace testsupport
