#pragma once
// Automatic paging of one text reader: in cover mode a spread is turned after
// an interval that depends on the speed (the chrome draws the elapsed part);
// in scroll mode the rows of the continuous strip are prepared and extended
// as the strip asks. It waits while pages are missing or the book still
// loads, switches itself off at the end of a complete book, restarts when
// paging is switched, the mode or the speed changes, and resumes from the
// text on screen after a layout change. Every wait goes through an injected
// clock, and a run that was replaced ignores its own wake-ups. Main thread.
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/compat/GestureClock.h"
#include "reader/bookshelf/ReaderPanels.h"
#include "reader/layout/ReaderPagePosition.h"
#include "reader/surfaces/ReaderAutoScrollItem.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class TextReaderModel;

class TextReaderAutoPaging : public sigc::trackable {
public:
  // Polls while pages are missing or the book still loads.
  static constexpr std::chrono::milliseconds pageWaitPoll{120};
  // Retries a cover turn that cannot be made yet.
  static constexpr std::chrono::milliseconds busyTurnRetry{16};
  // Rows a scroll session starts with, and rows added per request.
  static constexpr std::int64_t firstScrollRows = 48;
  static constexpr std::int64_t moreScrollRows = 32;

  explicit TextReaderAutoPaging(TextReaderModel& model);
  ~TextReaderAutoPaging();
  TextReaderAutoPaging(const TextReaderAutoPaging&) = delete;
  TextReaderAutoPaging& operator=(const TextReaderAutoPaging&) = delete;

  // --- Seams -------------------------------------------------------------------
  void setClock(GestureClock value) { clock = std::move(value); }
  // Calls back once the screen has drawn the turned page; none: after 0 ms.
  void setRenderPass(std::function<void(std::function<void()>)> wait) { renderPass = std::move(wait); }
  // A page-curl turn is still running: cover turns wait for it.
  void setCurlCommandPending(std::function<bool()> pending) { curlCommandPending = std::move(pending); }

  // --- State ---------------------------------------------------------------------
  // Cover when two pages are side by side, else the stored mode.
  ReaderAutoPageMode effectiveMode() const;
  double progress() const { return coverProgress; }
  // Seconds on the clock; none between intervals.
  std::optional<double> coverStartedAt() const { return startedAt; }
  double coverDuration() const { return duration; }
  const std::vector<ReaderAutoScrollItem>& scrollItems() const { return items; }
  bool scrollHasMore() const { return hasMore; }
  std::int64_t scrollSessionID() const { return sessionID; }
  const ReaderAutoScrollPositionTracker<ReaderPageTarget>& scrollPosition() const { return tracker; }
  bool isRunning() const { return running; }

  // The interval between cover turns for a stored speed (below 1 or not a
  // number as 1): 15.8 s at 1 down to 5 s at 10, then to 3.125 s at 16.
  static double coverInterval(double speed);

  // --- Operations -------------------------------------------------------------------
  // Ends the running task; with resetState also clears the paging state (a
  // new scroll session); then starts a new one while paging is on.
  void restartAutoPaging(bool resetState);
  void resetAutoPageState();
  // Makes the row the strip shows the reading position.
  void commitAutoScrollPosition();
  // The screen goes away: the strip's row becomes the position and the task ends.
  void endWithReader();
  // Before a repagination whose layout changed under the shown pages: commits
  // the strip's row, and for a session that must start again from the new
  // pages ends it and resets. True when paging must then restart.
  bool prepareForLayoutChange(std::int64_t newSpreadCount);

  // --- The strip's callbacks (ignored for another session) ---------------------------
  void autoScrollDidShowItem(std::int64_t index, std::int64_t session);
  void autoScrollRequestMore(std::int64_t session);
  void autoScrollReachedEnd(std::int64_t session);

  // The state above changed.
  sigc::signal<void()> changed;

private:
  enum class TurnOutcome { turned, busy, end };
  using Step = std::function<void()>;

  bool stillValid(std::uint64_t run) const;
  bool stillValid(std::uint64_t run, ReaderAutoPageMode mode) const;
  void after(std::chrono::milliseconds delay, std::uint64_t run, Step step);
  void stopPaging();
  void runAutomaticPaging(std::uint64_t run);
  void waitForForwardPage(std::uint64_t run, std::function<void(bool)> then);
  void startAutoScrollSession(std::uint64_t run);
  void runCoverLoop(std::uint64_t run);
  void coverPause(std::uint64_t run);
  void turnCoverPage(std::uint64_t run);
  void waitForRenderPass(std::uint64_t run);
  TurnOutcome performCoverTurn();
  bool canTurnForward() const;
  ReaderAutoScrollPageSource pageSource();
  void observeModel();

  TextReaderModel& model;
  GestureClock clock = GestureClock::system();
  std::function<void(std::function<void()>)> renderPass;
  std::function<bool()> curlCommandPending;

  double coverProgress = 0;
  std::optional<double> startedAt;
  double duration = 0;
  std::vector<ReaderAutoScrollItem> items;
  bool hasMore = false;
  std::int64_t sessionID = 0;
  ReaderAutoScrollPositionTracker<ReaderPageTarget> tracker;

  // The running task: its number, and its one pending wait.
  std::uint64_t runNumber = 0;
  bool running = false;
  runtime::SourceHandle pendingWait;

  // What the change observers compare against.
  bool observedAutoPaging = false;
  std::int64_t observedModeRaw = 1;
  double observedSpeed = 5;
  runtime::ScopedConnection overlaysConnection;
  runtime::ScopedConnection changedConnection;
  runtime::LifetimeToken lifetime;
};

} // namespace reader
