#pragma once
// The reading modes of a page's document, switched by our scripts: reader
// mode (across or down the page) and audio only. A new document starts with
// all off; a switch that ends after a navigation leaves the new document alone.
#include "nembra/WebPageEvents.h"
#include "nembra/WebPageScripts.h"

#include "runtime/LifetimeToken.h"

#include <functional>

namespace nembra {

class WebPageReadingModes {
public:
  // documentRevision is the page's own, read when a switch ends.
  WebPageReadingModes(WebPageScripts& scripts, WebPageEvents& events, const int& documentRevision);
  WebPageReadingModes(const WebPageReadingModes&) = delete;
  WebPageReadingModes& operator=(const WebPageReadingModes&) = delete;

  bool isReaderModeEnabled() const { return readerMode; }
  bool isVerticalReaderModeEnabled() const { return verticalReaderMode; }
  bool isAudioOnlyModeEnabled() const { return audioOnly; }
  // A reader-mode toggle is running.
  bool isReaderModeTransitioning() const { return pendingReaderToggles > 0; }

  void toggleReaderMode(std::function<void(WebReaderModeToggleResult)> completion);
  void toggleVerticalReaderMode(std::function<void(WebReaderModeToggleResult)> completion);
  void toggleAudioOnlyMode();

  // A new document was committed.
  void reset();
  // The page is torn down: switches still running change nothing.
  void end() { lifetime.end(); }

private:
  void runReaderToggle(bool vertical, std::function<void(WebReaderModeToggleResult)> completion);

  WebPageScripts& scripts;
  WebPageEvents& events;
  const int& documentRevision;
  bool readerMode = false;
  bool verticalReaderMode = false;
  bool audioOnly = false;
  int pendingReaderToggles = 0;
  runtime::LifetimeToken lifetime;
};

} // namespace nembra
