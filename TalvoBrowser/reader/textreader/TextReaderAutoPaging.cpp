/*
 * Moves the reader forward without touch, either by turning a page after each interval (cover) or
 * by feeding rows of pages to a scrolling strip (scroll). Changes to the model's switch, mode and
 * speed start, restart or stop a run. Each run has a number, and a waiting step that wakes under
 * an older number does nothing. The strip's callbacks are matched by a separate session number in
 * the same way. While scrolling, the place reached is known only to the tracker, so it must be
 * committed to the model before the state is reset.
 */
#include "reader/textreader/TextReaderAutoPaging.h"

#include <algorithm>
#include <cmath>

#include "reader/textreader/TextReaderModel.h"

namespace reader {

namespace {

// The interval shrinks by this much per speed step up to speed 10...
constexpr double slowIntervalBase = 17;
constexpr double slowIntervalStep = 1.2;
// Between speeds 1 and 10 the line runs from 15.8 down to 5 seconds, inside both bounds; they
// matter only if the base or step changes.
constexpr double slowIntervalMinimum = 4;
constexpr double slowIntervalMaximum = 16;
constexpr double slowSpeedLimit = 10;
// ...then from 5 s at 10 to its floor at 16.
constexpr double fastIntervalStart = 5;
constexpr double fastIntervalSpan = 1.875;
constexpr double fastSpeedSteps = 6;
constexpr double fastestInterval = 3.125;
constexpr double fastestSpeed = 16;

} // namespace

double TextReaderAutoPaging::coverInterval(double speed) {
  const double s = speed >= 1 ? speed : 1; // also catches NaN
  if (s <= slowSpeedLimit)
    return std::clamp(slowIntervalBase - slowIntervalStep * s, slowIntervalMinimum, slowIntervalMaximum);
  if (s < fastestSpeed)
    return std::max(fastIntervalStart - fastIntervalSpan * (s - slowSpeedLimit) / fastSpeedSteps, fastestInterval);
  return fastestInterval;
}

// Only subscribes. A switch that is already on starts no run here, because the observers react to
// differences from the values read now.
TextReaderAutoPaging::TextReaderAutoPaging(TextReaderModel& owner) : model(owner) { observeModel(); }

TextReaderAutoPaging::~TextReaderAutoPaging() {
  // Ends the guard first, so that callbacks still held by the clock or the render pass cannot
  // reach the destroyed object.
  lifetime.end();
  ++runNumber;
}

// --- Change observers ------------------------------------------------------------

void TextReaderAutoPaging::observeModel() {
  // The signals do not say what changed, so the last values are kept and compared.
  observedAutoPaging = model.overlays().isAutoPaging();
  observedModeRaw = model.settings().autoPageModeRawValue;
  observedSpeed = model.settings().autoPageSpeed;
  overlaysConnection = model.overlaysChanged.connect([this] {
    if (model.overlays().isAutoPaging() == observedAutoPaging) return;
    observedAutoPaging = model.overlays().isAutoPaging();
    // Must come before the restart, which resets the tracker and with it the place scrolled to.
    if (!observedAutoPaging) commitAutoScrollPosition();
    restartAutoPaging(true);
  });
  changedConnection = model.changed.connect([this] {
    const auto& settings = model.settings();
    if (settings.autoPageModeRawValue != observedModeRaw) {
      observedModeRaw = settings.autoPageModeRawValue;
      observedSpeed = settings.autoPageSpeed;
      // The mode is already the new one here, so cover means that scrolling may have just ended
      // and its place has to be kept.
      if (effectiveMode() == ReaderAutoPageMode::cover) commitAutoScrollPosition();
      restartAutoPaging(true);
      return;
    }
    const double speed = settings.autoPageSpeed;
    // NaN never equals itself; without the second test a NaN speed would restart the pause on
    // every change of the model.
    const bool speedChanged = !(speed == observedSpeed || (std::isnan(speed) && std::isnan(observedSpeed)));
    observedSpeed = speed;
    // A new speed restarts the cover pause from its beginning, without resetting the session.
    // Scrolling is not restarted for it.
    if (speedChanged && model.overlays().isAutoPaging() && effectiveMode() == ReaderAutoPageMode::cover)
      restartAutoPaging(false);
  });
}

// --- State -----------------------------------------------------------------------

ReaderAutoPageMode TextReaderAutoPaging::effectiveMode() const {
  // Two pages side by side use cover whatever the setting says. An unknown stored value also means
  // cover.
  if (model.pagination().paginationSpreadCount() >= 2) return ReaderAutoPageMode::cover;
  return readerAutoPageModeFromRaw(model.settings().autoPageModeRawValue).value_or(ReaderAutoPageMode::cover);
}

// The spread count is taken now while the pages are looked up later, so a source should not
// outlive a layout change.
ReaderAutoScrollPageSource TextReaderAutoPaging::pageSource() {
  return {[this](std::int64_t chunk) { return model.pagination().pages(chunk); },
          [this](std::int64_t chunk) { return model.pagination().cachedPages(chunk); },
          model.pagination().paginationSpreadCount()};
}

bool TextReaderAutoPaging::canTurnForward() const {
  const auto& document = model.loading().document();
  if (!document || !model.pagination().paginationReady()) return false;
  if (curlCommandPending && curlCommandPending()) return false;
  // On the last page of a chunk the next chunk is enough, even if its pages are not laid out yet.
  return model.pagination().currentPageIndex() + 1 <
             static_cast<std::int64_t>(model.pagination().currentPages().size()) ||
         model.pagination().currentChunkIndex() + 1 < static_cast<std::int64_t>(document->chunks.size());
}

void TextReaderAutoPaging::resetAutoPageState() {
  coverProgress = 0;
  items.clear();
  hasMore = false;
  // A new number makes the strip's late callbacks for the old rows fall through. The tracker takes
  // the same number, so it accepts targets from the new session only.
  ++sessionID;
  tracker.target.reset();
  tracker.sessionID = sessionID;
  startedAt.reset();
  duration = 0;
  changed.emit();
}

// --- The task -----------------------------------------------------------------------

void TextReaderAutoPaging::restartAutoPaging(bool resetState) {
  // The number goes up before anything else, so steps of the old run are void even if their
  // wake-up can no longer be cancelled.
  ++runNumber;
  running = false;
  pendingWait.cancel();
  if (resetState) resetAutoPageState();
  if (!model.overlays().isAutoPaging()) return;
  running = true;
  runAutomaticPaging(runNumber);
}

bool TextReaderAutoPaging::stillValid(std::uint64_t run) const {
  return running && run == runNumber && model.overlays().isAutoPaging();
}

// The setting or the spread can change during a wait, so a step made for one mode checks that it
// still applies.
bool TextReaderAutoPaging::stillValid(std::uint64_t run, ReaderAutoPageMode mode) const {
  return stillValid(run) && effectiveMode() == mode;
}

void TextReaderAutoPaging::after(std::chrono::milliseconds delay, std::uint64_t run, Step step) {
  // A replaced run's wake-up finds a newer run number and does nothing.
  pendingWait = clock.after(delay, lifetime.guard([this, run, step = std::move(step)] {
    if (run == runNumber) step();
  }));
}

void TextReaderAutoPaging::stopPaging() {
  // The run is ended before the switch is turned off, because that sets off the observer, which
  // commits the place and resets.
  running = false;
  ++runNumber;
  // The observer of the switch resets the state.
  model.overlays().setAutoPaging(false);
}

void TextReaderAutoPaging::runAutomaticPaging(std::uint64_t run) {
  if (effectiveMode() == ReaderAutoPageMode::scroll)
    startAutoScrollSession(run);
  else
    runCoverLoop(run);
}

// Calls then with true once a page can be turned and with false at the end of a complete book;
// otherwise it polls. If the run is replaced, then is not called at all.
void TextReaderAutoPaging::waitForForwardPage(std::uint64_t run, std::function<void(bool)> then) {
  if (!stillValid(run)) return;
  const auto& document = model.loading().document();
  const bool pagesShown =
      document && model.pagination().paginationReady() && !model.pagination().currentPages().empty();
  if (pagesShown && canTurnForward()) return then(true);
  // A pending curl also makes canTurnForward false, so it is ruled out here; it would otherwise
  // look like the end of the book.
  if (pagesShown && document->isComplete && !(curlCommandPending && curlCommandPending())) return then(false);
  // Pages not laid out yet, or the rest of the book still loading.
  after(pageWaitPoll, run, [this, run, then = std::move(then)] { waitForForwardPage(run, then); });
}

void TextReaderAutoPaging::startAutoScrollSession(std::uint64_t run) {
  waitForForwardPage(run, [this, run](bool ready) {
    if (!ready) return stopPaging();
    if (!stillValid(run, ReaderAutoPageMode::scroll) || !model.loading().document() ||
        !model.pagination().paginationReady() || model.pagination().currentPages().empty())
      return;
    const ReaderPageTarget current{model.pagination().currentChunkIndex(), model.pagination().currentPageIndex(),
                                   model.pagination().currentPages()};
    // Set before the strip reports anything, so a commit at this point finds the current page and
    // moves nothing.
    tracker.target = current;
    tracker.sessionID = sessionID;
    const auto source = pageSource();
    auto rows = buildAutoScrollItems(current, firstScrollRows, source);
    // A single row leaves nothing to scroll to.
    if (rows.size() < 2) return stopPaging();
    items = std::move(rows);
    hasMore = autoScrollHasMore(items.back().target, model.loading().document()->isComplete, source);
    running = false; // the strip runs the session from here
    changed.emit();
  });
}

// One round is: wait for a next page, pause, turn, wait for the render pass, and come back here.
void TextReaderAutoPaging::runCoverLoop(std::uint64_t run) {
  if (!stillValid(run, ReaderAutoPageMode::cover)) return;
  waitForForwardPage(run, [this, run](bool ready) {
    if (!ready) return stopPaging();
    coverPause(run);
  });
}

void TextReaderAutoPaging::coverPause(std::uint64_t run) {
  if (!stillValid(run, ReaderAutoPageMode::cover)) return;
  // The speed is read anew for each pause.
  const double interval = coverInterval(model.settings().autoPageSpeed);
  startedAt = clock.now();
  duration = interval;
  changed.emit();
  // Fractions of a millisecond are dropped: 4.0625 s becomes 4062 ms.
  const auto delay = std::chrono::milliseconds(static_cast<std::int64_t>(interval * 1000));
  after(delay, run, [this, run] {
    if (!stillValid(run, ReaderAutoPageMode::cover)) return;
    turnCoverPage(run);
  });
}

void TextReaderAutoPaging::turnCoverPage(std::uint64_t run) {
  if (!stillValid(run)) return;
  switch (performCoverTurn()) {
  case TurnOutcome::turned: return waitForRenderPass(run);
  case TurnOutcome::end: return stopPaging();
  // Tries again after a short wait without a new pause, since the interval has already passed.
  case TurnOutcome::busy: return after(busyTurnRetry, run, [this, run] { turnCoverPage(run); });
  }
}

void TextReaderAutoPaging::waitForRenderPass(std::uint64_t run) {
  // The next pause begins only after the turned page has been through a render pass, so slow
  // drawing does not shorten its time in view. Without that hook a zero delay on the clock takes
  // its place.
  std::function<void()> resume = lifetime.guard([this, run] {
    if (!stillValid(run, ReaderAutoPageMode::cover)) return;
    runCoverLoop(run);
  });
  if (renderPass)
    renderPass(std::move(resume));
  else
    after(std::chrono::milliseconds(0), run, std::move(resume));
}

TextReaderAutoPaging::TurnOutcome TextReaderAutoPaging::performCoverTurn() {
  const auto& document = model.loading().document();
  const auto viewport = model.pagination().screenGeometry().viewport;
  // The sizes are tested as not greater than zero, so NaN counts as busy too.
  if (!model.pagination().paginationReady() || !document || model.pagination().currentPages().empty() ||
      !(viewport.width > 0) || !(viewport.height > 0) || (curlCommandPending && curlCommandPending()))
    return TurnOutcome::busy;
  auto target = model.pagination().adjacentPageTarget(true);
  // No next page in an incomplete book means its text has not arrived yet, so this is not the end.
  if (!target) return model.loading().document()->isComplete ? TurnOutcome::end : TurnOutcome::busy;
  coverProgress = 0;
  startedAt.reset();
  duration = 0;
  model.pagination().applyPageTarget(*target);
  changed.emit();
  return TurnOutcome::turned;
}

// --- Scroll position -------------------------------------------------------------------

void TextReaderAutoPaging::commitAutoScrollPosition() {
  if (!tracker.target || !model.loading().document()) return;
  const auto& target = *tracker.target;
  // Applying the page already shown would be a needless turn.
  if (target.chunkIndex == model.pagination().currentChunkIndex() &&
      target.pageIndex == model.pagination().currentPageIndex())
    return;
  model.pagination().applyPageTarget(target);
}

// Keeps the place and ends the run but leaves the switch as it is.
void TextReaderAutoPaging::endWithReader() {
  commitAutoScrollPosition();
  ++runNumber;
  running = false;
  pendingWait.cancel();
}

bool TextReaderAutoPaging::prepareForLayoutChange(std::int64_t newSpreadCount) {
  // Done while the old layout still holds, since the tracked page index belongs to it.
  if (model.overlays().isAutoPaging() && effectiveMode() == ReaderAutoPageMode::scroll) commitAutoScrollPosition();
  const bool wasRunning = model.overlays().isAutoPaging();
  const auto stored =
      readerAutoPageModeFromRaw(model.settings().autoPageModeRawValue).value_or(ReaderAutoPageMode::cover);
  const auto next = newSpreadCount > 1 ? ReaderAutoPageMode::cover : stored;
  // Without scroll state, a cover run that stays cover can go on through the new layout, so
  // nothing is stopped.
  if (!tracker.target && items.empty()) {
    if (!wasRunning) return false;
    if (effectiveMode() == ReaderAutoPageMode::cover && next == ReaderAutoPageMode::cover) return false;
  }
  ++runNumber;
  running = false;
  pendingWait.cancel();
  resetAutoPageState();
  // True means that a run was stopped here while its switch is still on; this method does not
  // start it again.
  return wasRunning;
}

// --- The strip's callbacks ----------------------------------------------------------------

void TextReaderAutoPaging::autoScrollDidShowItem(std::int64_t index, std::int64_t session) {
  if (session != sessionID || !model.overlays().isAutoPaging() || effectiveMode() != ReaderAutoPageMode::scroll) return;
  if (index < 0 || index >= static_cast<std::int64_t>(items.size())) return;
  // The tracker only keeps a target of the session it was reset for.
  if (tracker.sessionID == session) tracker.target = items[static_cast<std::size_t>(index)].target;
}

void TextReaderAutoPaging::autoScrollRequestMore(std::int64_t session) {
  if (session != sessionID) return;
  const auto& document = model.loading().document();
  if (!model.overlays().isAutoPaging() || effectiveMode() != ReaderAutoPageMode::scroll || !document || items.empty()) {
    // Nothing can be added now, but an incomplete book may still bring more rows.
    hasMore = document && !document->isComplete;
    changed.emit();
    return;
  }
  const bool complete = document->isComplete;
  const auto source = pageSource();
  // Continues after the last row built, not after the row in view.
  auto start = advanceAutoScrollTarget(items.back().target, source);
  if (!start) {
    hasMore = !complete; // more text may still arrive
    changed.emit();
    return;
  }
  auto rows = buildAutoScrollItems(*start, moreScrollRows, source);
  if (rows.empty()) {
    hasMore = !complete;
  } else {
    // Rows are only appended and the session number stays, so the indexes the strip already
    // reports keep their meaning.
    items.insert(items.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    hasMore = autoScrollHasMore(items.back().target, complete, source);
  }
  changed.emit();
}

void TextReaderAutoPaging::autoScrollReachedEnd(std::int64_t session) {
  if (session != sessionID || !model.overlays().isAutoPaging() || effectiveMode() != ReaderAutoPageMode::scroll) return;
  // The strip ran out of rows before the book did, so it gets more and the switch stays on.
  if (hasMore) return autoScrollRequestMore(session);
  // The end of the book.
  model.overlays().setAutoPaging(false);
}

} // namespace reader
