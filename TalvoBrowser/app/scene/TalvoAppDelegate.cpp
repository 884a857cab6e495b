/*
 * Prepares the web runtime before counting the call; the orientation answer ignores its window,
 * and discarded sessions need no work.
 */
#include "app/scene/TalvoAppDelegate.h"

#include "app/scene/WebRuntimePreparation.h"

bool TalvoAppDelegate::willFinishLaunching() {
  prepareWebRuntime();
  ++prepared;
  return true;
}

unsigned TalvoAppDelegate::supportedInterfaceOrientations(const void*) const { return interfaceOrientationPortrait; }

void TalvoAppDelegate::didDiscardSceneSessions(const std::set<std::string>&) {}
