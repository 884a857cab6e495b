/*
 * Keeps one playback as the owner of the media-control slot and publishes its state through fields
 * that listeners read when a signal fires. An update passes a privacy filter, a time throttle and
 * a jump test, then replaces the cover file, the stored state and its timestamp, in that order,
 * because the earlier steps compare with the old values. Commands travel the other way through the
 * main loop, tagged with the owner and session they were meant for.
 */
#include "readaloud/nowplaying/ReaderNowPlayingController.h"

#include "language/AppLanguage.h"
#include "readaloud/engine/AudioOutputDevices.h"
#include "readaloud/nowplaying/AudioDeviceRemovalMonitor.h"
#include "readaloud/nowplaying/MprisNowPlayingService.h"
#include "readaloud/nowplaying/ReaderNowPlayingArtwork.h"
#include "runtime/AppFolders.h"
#include "runtime/MainLoop.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace readaloud {

namespace {

constexpr double microsecondsPerSecond = 1e6;
constexpr const char* privateTitleKey = "tabs.privateTitle";
constexpr const char* artworkFolderName = "nowplaying";

double monotonicSeconds() { return static_cast<double>(g_get_monotonic_time()) / microsecondsPerSecond; }

// What leaves the process for a private session.
ReaderNowPlayingState shareable(ReaderNowPlayingState state) {
  // Elapsed time, duration and rate pass unchanged, so position() still works for a private
  // session.
  if (!state.isPrivate) return state;
  state.title = AppLanguage::localized(privateTitleKey);
  state.chapter.clear();
  return state;
}

} // namespace

ReaderNowPlayingController& ReaderNowPlayingController::shared() {
  static ReaderNowPlayingController controller;
  return controller;
}

ReaderNowPlayingController::ReaderNowPlayingController() : clock(monotonicSeconds) {}

ReaderNowPlayingController::~ReaderNowPlayingController() { removeArtwork(); }

void ReaderNowPlayingController::setClock(std::function<double()> newClock) { clock = std::move(newClock); }

void ReaderNowPlayingController::setArtworkFolder(std::filesystem::path folder) {
  removeArtwork();
  artworkFolder = std::move(folder);
}

void ReaderNowPlayingController::claim(ReaderNowPlayingPlayback& newOwner) {
  if (owner && owner != &newOwner) {
    // An active controller stops and releases the slot from inside its stop.
    owner->handleRemoteCommand(ReaderNowPlayingCommand::of(ReaderNowPlayingCommand::Kind::stop));
  }
  // A repeated claim by the same owner skips the stop but still starts a new session, so commands
  // queued earlier are dropped.
  ++session;
  owner = &newOwner;
  // What the desktop shows stays until the new owner's first publication.
  lastState_.reset();
  removeArtwork();
  startService();
}

void ReaderNowPlayingController::release(ReaderNowPlayingPlayback& releasing) {
  // A late release from an owner already replaced must not clear the new owner's state.
  if (owner != &releasing) return;
  ++session;
  owner = nullptr;
  clear();
}

void ReaderNowPlayingController::clear() {
  // The fields are reset before the signals, so a listener that reads the getters finds the
  // stopped state.
  lastState_.reset();
  removeArtwork();
  status_ = ReaderNowPlayingStatus::stopped;
  statusChanged.emit();
  stateChanged.emit();
}

void ReaderNowPlayingController::update(ReaderNowPlayingPlayback& publisher, bool force) {
  if (owner != &publisher) return;
  ReaderNowPlayingState state = shareable(publisher.nowPlayingState());
  const auto newStatus = state.isPlaying ? ReaderNowPlayingStatus::playing : ReaderNowPlayingStatus::paused;
  status_ = newStatus;
  statusChanged.emit();

  const double now = clock();
  // A publication at 100 s holds back unforced ones until 105 s. The old state and its time stay
  // together, so position() keeps running from them.
  if (!force && lastState_ && now - lastUpdateTime < progressIntervalSeconds) return;

  // Must be computed before the state and time are replaced, since position() runs from the old
  // pair: 40 s published at rate 1.5 has become 46 s four seconds later, so in the same chapter a
  // forced 46.5 is no jump and 60 is.
  const bool jumped =
      force && lastState_ &&
      (lastState_->chapterIndex != state.chapterIndex || std::abs(position() - state.elapsed) > seekToleranceSeconds);
  refreshArtwork(state);
  lastState_ = std::move(state);
  lastUpdateTime = now;
  stateChanged.emit();
  if (jumped) seeked.emit(lastState_->elapsed);
}

std::string ReaderNowPlayingController::mprisBusName() const { return service ? service->ownedName() : std::string(); }

double ReaderNowPlayingController::position() const {
  if (!lastState_) return 0;
  double seconds = lastState_->elapsed;
  if (lastState_->isPlaying) seconds += std::max(0.0, clock() - lastUpdateTime) * lastState_->rate;
  // The inner maximum keeps the upper bound from falling below zero, which std::clamp does not
  // allow. Elapsed 98 of 100 gives 100 after four seconds at rate 1.
  return std::clamp(seconds, 0.0, std::max(lastState_->duration, 0.0));
}

void ReaderNowPlayingController::refreshArtwork(const ReaderNowPlayingState& state) {
  if (state.isPrivate) {
    removeArtwork();
    return;
  }
  // Chapter changes, pauses and progress keep the drawn cover.
  if (artworkFile_ && lastState_ && lastState_->title == state.title && lastState_->coverIndex == state.coverIndex)
    return;
  removeArtwork();
  // The cache folder is looked up at each drawing: TALVO_HOME may move between sessions.
  const auto folder = artworkFolder.empty() ? runtime::AppFolders::caches() / artworkFolderName : artworkFolder;
  // A failed write leaves no artwork file, so the next publication tries again.
  artworkFile_ = ReaderNowPlayingArtwork::write(folder, std::max(state.coverIndex, 0), state.title);
}

void ReaderNowPlayingController::removeArtwork() {
  if (!artworkFile_) return;
  std::error_code ignored;
  std::filesystem::remove(*artworkFile_, ignored);
  artworkFile_.reset();
}

void ReaderNowPlayingController::queueCommand(const ReaderNowPlayingCommand& command) {
  // The pointer alone would miss a release followed by a new claim from the same owner; the
  // session number catches that.
  auto* capturedOwner = owner;
  const auto capturedSession = session;
  if (!capturedOwner) return;
  // The slot lives for the whole process; the owner and session tests drop
  // what a release or a new claim made stale.
  runtime::postToMainLoop([this, capturedOwner, capturedSession, command] {
    if (owner != capturedOwner || session != capturedSession) return;
    owner->handleRemoteCommand(command);
  });
}

void ReaderNowPlayingController::audioOutputRemoved() {
  queueCommand(ReaderNowPlayingCommand::of(ReaderNowPlayingCommand::Kind::pause));
}

void ReaderNowPlayingController::audioDeviceRemoved(GstDevice* device) {
  if (hasOwner() && AudioOutputDevices::anyUses(device)) audioOutputRemoved();
}

void ReaderNowPlayingController::startService() {
  if (serviceTried) return;
  // Set before the attempt, so a connection that yields nothing is not tried again at later
  // claims.
  serviceTried = true;
  service = MprisNowPlayingService::connect(*this);
  deviceMonitor = AudioDeviceRemovalMonitor::start([this](GstDevice* device) { audioDeviceRemoved(device); });
}

} // namespace readaloud
