// Turning pages in the stored mode, the gestures of the page cells (taps,
// swipes, vertical drags) and the operation guide's first-use flag.
#include <algorithm>
#include <cmath>

#include "reader/textreader/TextReaderModel.h"
#include "reader/textreader/pages/ReaderPageGestures.h"

namespace reader {

bool TextReaderModel::canTurnBackward() const { return pageIndex >= 1 || chunkIndex > 0; }

bool TextReaderModel::canTurnForward() const {
  if (!shownDocument) return false;
  return pageIndex < static_cast<std::int64_t>(pagesNow.size()) - 1 || chunkIndex < chunkCount() - 1;
}

bool TextReaderModel::turnPage(bool forward, bool animated) {
  if (!ready || !shownDocument || pagesNow.empty() || !(paginationViewport.width > 0) ||
      !(paginationViewport.height > 0) || curlCommand)
    return false;
  auto target = adjacentPageTarget(forward);
  if (!target) return false;
  lastTurnForward = forward;
  const auto mode = pageTurnMode();
  if (!animated || mode == ReaderPageTurnMode::direct) {
    applyTurn(*target, ReaderPageTransition::none);
  } else if (mode == ReaderPageTurnMode::curl) {
    curlCommand = ReaderNativeCurlCommand{foundation::UUID::random(), forward};
    // Without a curl surface nobody would finish the turn: it ends here.
    if (!curlAttached) {
      curlCommand.reset();
      applyTurn(*target, ReaderPageTransition::none);
    } else {
      changed.emit();
    }
  } else {
    applyTurn(*target, pageTransition(mode));
  }
  return true;
}

void TextReaderModel::applyTurn(const ReaderPageTarget& target, ReaderPageTransition transition) {
  // The screen reads the transition while it shows the applied target.
  turnTransition = transition;
  applyPageTarget(target);
  turnTransition = ReaderPageTransition::none;
}

void TextReaderModel::setCurlSurfaceAttached(bool attached) {
  if (curlAttached == attached) return;
  curlAttached = attached;
  // A surface that goes cannot finish its turn any more.
  if (!attached && curlCommand) nativeCurlTurnCompleted(curlCommand->forward);
}

void TextReaderModel::nativeCurlTurnCompleted(bool forward) {
  curlCommand.reset();
  lastTurnForward = forward;
  if (auto target = adjacentPageTarget(forward)) {
    applyTurn(*target, ReaderPageTransition::none);
  } else {
    changed.emit();
  }
}

std::vector<ReaderPageSlice> TextReaderModel::spreadPages(const ReaderPageTarget& target) {
  std::vector<ReaderPageSlice> spread;
  const auto n = std::max<std::int64_t>(spreadCount, 1);
  for (auto i = std::max<std::int64_t>(target.pageIndex, 0);
       i < static_cast<std::int64_t>(target.pages.size()) && static_cast<std::int64_t>(spread.size()) < n; ++i)
    spread.push_back(target.pages[static_cast<std::size_t>(i)]);
  if (static_cast<std::int64_t>(spread.size()) < n && target.chunkIndex + 1 < chunkCount()) {
    const auto following = pages(target.chunkIndex + 1);
    for (std::size_t i = 0; i < following.size() && static_cast<std::int64_t>(spread.size()) < n; ++i)
      spread.push_back(following[i]);
  }
  return spread;
}

std::vector<ReaderPageSlice> TextReaderModel::previousSpreadPages() {
  if (!shownDocument || !ready) return {};
  const auto target = adjacentPageTarget(false);
  return target ? spreadPages(*target) : std::vector<ReaderPageSlice>{};
}

std::vector<ReaderPageSlice> TextReaderModel::nextSpreadPages() {
  if (!shownDocument || !ready) return {};
  const auto target = adjacentPageTarget(true);
  return target ? spreadPages(*target) : std::vector<ReaderPageSlice>{};
}

// --- Gestures ------------------------------------------------------------------

bool TextReaderModel::pageGesturesAllowed() const { return !openPanel && !findVisible; }

void TextReaderModel::setVerticalDrag(double offset, std::chrono::milliseconds easing) {
  verticalOffset = offset;
  verticalEasing = easing;
  verticalDragChanged.emit();
}

void TextReaderModel::pageDragChanged(ReaderSize translation, ReaderPoint) {
  if (!pageGesturesAllowed() || autoPaging) return;
  const double dx = translation.width;
  const double dy = translation.height;
  // The curl surface follows horizontal movement itself.
  if (curlActive() && curlAttached && !verticalActive && std::fabs(dy) < std::fabs(dx)) return;
  if (!verticalActive) {
    if (!verticalDragStarts(translation)) return;
    verticalDragSettleTask.cancel();
    verticalActive = true;
  }
  const bool can = dy >= 0 ? canTurnBackward() : canTurnForward();
  setVerticalDrag(reader::verticalDragOffset(dy, can), {});
}

void TextReaderModel::pageDragEnded(ReaderSize translation, ReaderSize predicted, ReaderPoint) {
  if (!pageGesturesAllowed()) return;
  if (verticalActive) {
    verticalDragEnded(translation.height, predicted.height);
    return;
  }
  if (curlActive() && curlAttached && std::fabs(translation.height) < std::fabs(translation.width)) return;
  // A swipe turns also while automatic paging runs.
  switch (readerSwipeDirection(translation, predicted)) {
  case ReaderSwipeDirection::forward: turnPage(true, true); break;
  case ReaderSwipeDirection::backward: turnPage(false, true); break;
  case ReaderSwipeDirection::none: break;
  }
}

void TextReaderModel::verticalDragEnded(double dy, double predictedDy) {
  const bool forward = dy < 0;
  const bool can = forward ? canTurnForward() : canTurnBackward();
  if (!verticalDragCommits(dy, predictedDy, can)) {
    snapBackVerticalDrag();
    return;
  }
  verticalDragSettleTask.cancel();
  // The neighbouring spread slides fully in, then becomes the current one
  // as the offset returns to 0, so the picture does not move.
  const double height = paginationViewport.height;
  setVerticalDrag(forward ? -height : height, ReaderPageGestureRules::commitSettle);
  verticalDragSettleTask = runtime::runAfter(ReaderPageGestureRules::commitSettle, lifetime.guard([this, forward] {
    turnPage(forward, false);
    verticalActive = false;
    setVerticalDrag(0, {});
  }));
}

void TextReaderModel::snapBackVerticalDrag() {
  verticalDragSettleTask.cancel();
  setVerticalDrag(0, ReaderPageGestureRules::snapBackSettle);
  verticalDragSettleTask = runtime::runAfter(ReaderPageGestureRules::snapBackSettle, lifetime.guard([this] {
    verticalActive = false;
    verticalDragChanged.emit();
  }));
}

void TextReaderModel::pageTapped(std::int64_t slot, std::int64_t spreads, ReaderPoint location, ReaderSize pageSize,
                                 double gap) {
  if (!pageGesturesAllowed()) return;
  // The curl surface classifies its own taps.
  if (curlActive() && curlAttached) return;
  switch (pagedTapAction(slot, spreads, location, pageSize, gap, autoPaging)) {
  case ReaderPageTapAction::backward: turnPage(false, true); break;
  case ReaderPageTapAction::forward: turnPage(true, true); break;
  case ReaderPageTapAction::controls: setPanel(TalvoReaderPanel::controls); break;
  case ReaderPageTapAction::autoPageSettings: setPanel(TalvoReaderPanel::autoPageSettings); break;
  }
}

void TextReaderModel::gutterTapped() {
  if (!pageGesturesAllowed()) return;
  setPanel(autoPaging ? TalvoReaderPanel::autoPageSettings : TalvoReaderPanel::controls);
}

// --- Operation guide ------------------------------------------------------------

void TextReaderModel::showOperationGuideIfNeeded() {
  if (stored.operationGuideSeen || openPanel) return;
  setPanel(TalvoReaderPanel::guide);
}

void TextReaderModel::dismissOperationGuide() {
  store.setBool(TextReaderSettingKeys::operationGuideSeen, true);
  if (openPanel == TalvoReaderPanel::guide) setPanel(std::nullopt);
}

} // namespace reader
