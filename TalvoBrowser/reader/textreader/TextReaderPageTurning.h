#pragma once
// Turning the pages of one text reader screen in the stored mode, the
// gestures of the page cells (taps, swipes, vertical drags), the page curl's
// turns and the operation guide's first-use flag. Main thread.
#include <sigc++/signal.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "reader/surfaces/ReaderNativeCurlCommand.h"
#include "reader/textreader/TextReaderLiveSettings.h"
#include "reader/textreader/TextReaderLoading.h"
#include "reader/textreader/TextReaderOverlays.h"
#include "reader/textreader/TextReaderPagination.h"
#include "reader/textreader/pages/ReaderPageTransition.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

namespace reader {

class TextReaderPageTurning {
public:
  struct Parts {
    const TextReaderLoading& loading;
    TextReaderPagination& pagination;
    const TextReaderLiveSettings& settings;
    TextReaderOverlays& overlays;
  };

  explicit TextReaderPageTurning(Parts parts);
  ~TextReaderPageTurning();
  TextReaderPageTurning(const TextReaderPageTurning&) = delete;
  TextReaderPageTurning& operator=(const TextReaderPageTurning&) = delete;

  // A turn in the stored mode: direct applies at once; cover and vertical
  // apply with their transition; curl issues a curl command that the curl
  // surface completes (at once while no curl surface is attached). Not
  // animated, it applies at once. Ignored while pages are not ready, a curl
  // turn runs or no page lies that way.
  bool turnPage(bool forward, bool animated = true);
  void turnBackward() { turnPage(false, true); }
  void turnForward() { turnPage(true, true); }
  bool canTurnBackward() const;
  bool canTurnForward() const;
  bool pageTurnForward() const { return lastTurnForward; }
  ReaderPageTransition pageTurnTransition() const { return turnTransition; }
  ReaderPageTurnMode pageTurnMode() const { return settings.values().pageTurnMode(); }
  // The spreads a turn back or forward would show (empty at either end).
  std::vector<ReaderPageSlice> previousSpreadPages();
  std::vector<ReaderPageSlice> nextSpreadPages();

  // --- The curl surface: its pending command, whether one is attached, its end of a turn.
  const std::optional<ReaderNativeCurlCommand>& nativeCurlCommand() const { return curlCommand; }
  void setCurlSurfaceAttached(bool attached);
  bool curlSurfaceAttached() const { return curlAttached; }
  void nativeCurlTurnCompleted(bool forward);
  // The curl surface stands in for the pages: curl mode while not paging automatically.
  bool curlActive() const { return pageTurnMode() == ReaderPageTurnMode::curl && !overlays.isAutoPaging(); }

  // --- Gestures of the page cells, in page points; ignored while a panel is
  // open or the find bar shows.
  void pageDragChanged(ReaderSize translation, ReaderPoint location);
  void pageDragEnded(ReaderSize translation, ReaderSize predictedTranslation, ReaderPoint location);
  void pageTapped(std::int64_t slot, std::int64_t spreadCount, ReaderPoint location, ReaderSize pageSize, double gap);
  void gutterTapped();
  // The spread stack's vertical offset and how long the page area eases to it.
  double verticalDragOffset() const { return verticalOffset; }
  std::chrono::milliseconds verticalDragEasing() const { return verticalEasing; }
  bool verticalDragIsActive() const { return verticalActive; }

  // The operation guide covers the page until it is dismissed once.
  void showOperationGuideIfNeeded();
  void dismissOperationGuide();
  // A key or command used over the guide: the guide goes for good and the key acts.
  void leaveOperationGuide();

  // A curl turn started or ended without a page to show.
  sigc::signal<void()> changed;
  sigc::signal<void()> verticalDragChanged;

private:
  std::vector<ReaderPageSlice> spreadPages(const ReaderPageTarget& target);
  void applyTurn(const ReaderPageTarget& target, ReaderPageTransition transition);
  void setVerticalDrag(double offset, std::chrono::milliseconds easing);
  void verticalDragEnded(double dy, double predictedDy);
  void snapBackVerticalDrag();

  const TextReaderLoading& loading;
  TextReaderPagination& pagination;
  const TextReaderLiveSettings& settings;
  TextReaderOverlays& overlays;

  bool lastTurnForward = true;
  ReaderPageTransition turnTransition = ReaderPageTransition::none;
  std::optional<ReaderNativeCurlCommand> curlCommand;
  bool curlAttached = false;
  double verticalOffset = 0;
  std::chrono::milliseconds verticalEasing{0};
  bool verticalActive = false;
  runtime::SourceHandle verticalDragSettleTask;
  runtime::LifetimeToken lifetime;
};

} // namespace reader
