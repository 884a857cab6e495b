#pragma once
// The process's application delegate: prepares the web runtime before the
// first window and answers the orientations a window supports.
#include <set>
#include <string>

class Gtk_Window_placeholder;

enum InterfaceOrientationMask : unsigned {
  interfaceOrientationPortrait = 1u << 1,
  interfaceOrientationPortraitUpsideDown = 1u << 2,
  interfaceOrientationLandscapeLeft = 1u << 4,
  interfaceOrientationLandscapeRight = 1u << 3,
};

class TalvoAppDelegate {
public:
  TalvoAppDelegate() = default;

  // Before launch completes: prepares the web content process defaults once.
  // Launch options are not consulted; always continues.
  bool willFinishLaunching();

  // Portrait alone, for any window and for none.
  unsigned supportedInterfaceOrientations(const void* window) const;

  // Nothing is kept per scene, so nothing to release.
  void didDiscardSceneSessions(const std::set<std::string>& sceneIdentifiers);

  int preparedCount() const { return prepared; }

private:
  int prepared = 0;
};
