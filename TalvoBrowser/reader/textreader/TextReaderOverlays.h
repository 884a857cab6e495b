#pragma once
// What lies over a text reader's pages: the open panel (none while reading),
// automatic paging, the find bar and the window's overview. Each change emits
// changed. Main thread.
#include <sigc++/signal.h>

#include <optional>

#include "reader/bookshelf/ReaderPanels.h"

namespace reader {

class TextReaderOverlays {
public:
  // Without an overview to show, showing it does nothing.
  explicit TextReaderOverlays(bool offersWindowOverview) : offersWindowOverview(offersWindowOverview) {}
  TextReaderOverlays(const TextReaderOverlays&) = delete;
  TextReaderOverlays& operator=(const TextReaderOverlays&) = delete;

  const std::optional<TalvoReaderPanel>& panel() const { return openPanel; }
  void setPanel(std::optional<TalvoReaderPanel> value);
  bool isAutoPaging() const { return autoPaging; }
  void setAutoPaging(bool value);
  bool isReaderFindVisible() const { return findVisible; }
  void setReaderFindVisible(bool value);
  bool isShowingWindowOverview() const { return windowOverviewShown; }
  void showWindowOverview();
  void closeWindowOverview();
  // The page cells' gestures count while no panel is open and the find bar is hidden.
  bool pageGesturesAllowed() const { return !openPanel && !findVisible; }

  sigc::signal<void()> changed;

private:
  bool offersWindowOverview;
  std::optional<TalvoReaderPanel> openPanel;
  bool autoPaging = false;
  bool findVisible = false;
  bool windowOverviewShown = false;
};

} // namespace reader
