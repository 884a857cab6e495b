/*
 * Keeps the state of one update of the enabled subscriptions for a progress dialog. startUpdateRun
 * stores the run's ids under a fresh run id and, after startDelay, asks the owner for the
 * downloads; the owner then reports what is downloading through setDownloadingIDs. Once no id of
 * the run is among those, finishUpdateRunIfDone ends the run through a second timer. Both timers
 * compare the run id they captured with updateRequestID, so a timer left over from an earlier run
 * returns without effect.
 */
#include "contentblocking/AdBlockUpdateRun.h"

#include "language/AppLanguage.h"

namespace {

bool intersects(const AdBlockUpdateRun::IDs& a, const AdBlockUpdateRun::IDs& b) {
  return std::any_of(a.begin(), a.end(), [&](const auto& id) { return b.contains(id); });
}

// This toast follows the system's language rather than the program's choice.
std::string systemLanguageText(std::string_view key) {
  return AppLanguage::localizedIn(AppLanguage::resolvedTag("", AppLanguage::systemPreferredLanguages()), key);
}

} // namespace

AdBlockUpdateRun::AdBlockUpdateRun(Callbacks callbacks) : callbacks(std::move(callbacks)) {}

void AdBlockUpdateRun::schedule(std::chrono::milliseconds delay, std::function<void()> action) {
  // Spent timers are dropped here, at the next schedule, so the list does not grow from run to
  // run.
  std::erase_if(timers, [](const runtime::SourceHandle& timer) { return !timer.isActive(); });
  timers.push_back(runtime::runAfter(delay, std::move(action)));
}

void AdBlockUpdateRun::startUpdateRun(const AdBlockSelection& selection) {
  const IDs ids = selection.enabledSubscriptionIDs;
  if (ids.empty()) {
    if (callbacks.showToast) callbacks.showToast(systemLanguageText(l10nKey("adBlock.enableSubscriptionFirst")));
    return;
  }
  updatingIDs = ids;
  updatingTotal = static_cast<int>(ids.size());
  updateStartedAt = std::chrono::steady_clock::now();
  const foundation::UUID runID;
  updateRequestID = runID;
  changed.emit();
  schedule(startDelay, [this, runID, ids] {
    if (updateRequestID != runID || updatingIDs != ids) return;
    if (callbacks.updateSubscriptions) callbacks.updateSubscriptions(ids);
    // Ends the run even if the request started no download and no new downloading set is passed
    // in.
    finishUpdateRunIfDone(downloadingIDs);
  });
}

void AdBlockUpdateRun::setDownloadingIDs(IDs ids) {
  downloadingIDs = std::move(ids);
  changed.emit();
  finishUpdateRunIfDone(downloadingIDs);
}

void AdBlockUpdateRun::finishUpdateRunIfDone(const IDs& downloading) {
  if (updatingIDs.empty() || !updateRequestID) return;
  if (intersects(updatingIDs, downloading)) return;
  const IDs ids = updatingIDs;
  const auto runID = *updateRequestID;
  auto delay = std::chrono::milliseconds(0);
  if (updateStartedAt) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *updateStartedAt);
    // Downloads that end after 300 ms leave 900 ms to wait; after 2000 ms the difference is -800
    // and becomes 0.
    delay = std::max(std::chrono::milliseconds(0), minimumDuration - elapsed);
  }
  schedule(delay, [this, runID, ids] {
    // Looked at again because a download of the run may have started during the wait. If several
    // of these timers are pending, the first to end the run resets updateRequestID and the others
    // return.
    if (updateRequestID != runID || intersects(ids, downloadingIDs)) return;
    endRun();
  });
}

void AdBlockUpdateRun::cancelUpdateRun() {
  // Must come before endRun, which empties updatingIDs.
  if (callbacks.cancelSubscriptionUpdates) callbacks.cancelSubscriptionUpdates(updatingIDs);
  endRun();
}

void AdBlockUpdateRun::endRun() {
  updatingIDs.clear();
  updatingTotal = 0;
  updateStartedAt.reset();
  updateRequestID.reset();
  changed.emit();
}

int AdBlockUpdateRun::finishedCount() const {
  int running = 0;
  for (const auto& id : updatingIDs)
    if (downloadingIDs.contains(id)) ++running;
  // With 5 ids in the run and 2 of them downloading, this gives 3.
  return updatingTotal - running;
}
