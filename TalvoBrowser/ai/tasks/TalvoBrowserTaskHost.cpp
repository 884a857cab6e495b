/*
 * Runs one task at a time by giving each start a new generation number that its report carries
 * back. start() shows the first value, calls the body and keeps the stop handle it returns.
 * Reports pass new values to setProgress(), which emits progressChanged only on a change.
 * finish(), fail() and cancelled() meet in end(), which drops the handle without calling it.
 */
#include "ai/tasks/TalvoBrowserTaskHost.h"

#include <utility>

using Status = TalvoBrowserTaskProgress::Status;

TalvoBrowserTaskReport::TalvoBrowserTaskReport(TalvoBrowserTaskHost& host, std::uint64_t generation)
    : host(&host), alive(host.lifetime.weak()), generation(generation) {}

// The token is tested first because `host` may dangle once the host is destroyed. A report from
// start 4 is stale when the host is at 5.
bool TalvoBrowserTaskReport::isCurrent() const {
  return alive.isAlive() && host->running && host->generation == generation;
}

void TalvoBrowserTaskReport::appendStep(const std::string& text) const {
  if (!isCurrent() || !host->progress_) return;
  auto value = *host->progress_;
  value.steps.push_back(text);
  host->setProgress(std::move(value));
}

void TalvoBrowserTaskReport::finish(const std::string& detail) const {
  if (!isCurrent()) return;
  auto* owner = host;
  owner->end(generation, TalvoBrowserTaskProgress{Status::done, owner->runTitle, owner->stepsSoFar(), detail});
}

void TalvoBrowserTaskReport::fail(const std::string& detail) const {
  if (!isCurrent()) return;
  auto* owner = host;
  owner->end(generation, TalvoBrowserTaskProgress{Status::failed, owner->runTitle, owner->stepsSoFar(), detail});
}

void TalvoBrowserTaskReport::cancelled() const {
  if (!isCurrent()) return;
  host->end(generation, std::nullopt);
}

TalvoBrowserTaskHost::~TalvoBrowserTaskHost() {
  // Ended before the stop handle runs, so a report made from inside it no longer reaches this
  // host.
  lifetime.end();
  if (auto stopping = std::exchange(stop, {})) stopping();
}

void TalvoBrowserTaskHost::start(std::string title, std::string firstStep, Body body) {
  // The task before this one ends here; its later reports find a newer generation.
  const auto current = ++generation;
  // The exchange empties the member before the call, so a nested cancel() cannot run the same
  // handle twice.
  if (auto stopping = std::exchange(stop, {})) stopping();
  running = true;
  // Kept apart from progress_, which dismiss() empties while the task still needs its title for
  // the end.
  runTitle = title;
  setProgress(TalvoBrowserTaskProgress{Status::running, std::move(title), {std::move(firstStep)}, std::nullopt});
  auto stopper = body(TalvoBrowserTaskReport(*this, current));
  // A body may end before it returns; only a task still running keeps its handle.
  if (running && generation == current) stop = std::move(stopper);
}

void TalvoBrowserTaskHost::cancel() {
  ++generation;
  running = false;
  if (auto stopping = std::exchange(stop, {})) stopping();
  setProgress(std::nullopt);
}

void TalvoBrowserTaskHost::dismiss() { setProgress(std::nullopt); }

std::vector<std::string> TalvoBrowserTaskHost::stepsSoFar() const {
  return progress_ ? progress_->steps : std::vector<std::string>{};
}

void TalvoBrowserTaskHost::end(std::uint64_t ended, std::optional<TalvoBrowserTaskProgress> value) {
  if (ended != generation) return;
  running = false;
  stop = {};
  setProgress(std::move(value));
}

void TalvoBrowserTaskHost::setProgress(std::optional<TalvoBrowserTaskProgress> value) {
  if (progress_ == value) return;
  progress_ = std::move(value);
  progressChanged.emit();
}
