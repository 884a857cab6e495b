#include "readaloud/nowplaying/ReaderNowPlayingController.h"

namespace readaloud {

ReaderNowPlayingController& ReaderNowPlayingController::shared() {
  static ReaderNowPlayingController controller;
  return controller;
}

void ReaderNowPlayingController::claim(ReaderNowPlayingPlayback& newOwner) {
  if (owner && owner != &newOwner) {
    // An active controller stops and releases the slot from inside its stop.
    owner->handleRemoteCommand(ReaderNowPlayingCommand::of(ReaderNowPlayingCommand::Kind::stop));
  }
  ++session;
  owner = &newOwner;
  lastState_.reset();
}

void ReaderNowPlayingController::release(ReaderNowPlayingPlayback& releasing) {
  if (owner != &releasing) return;
  ++session;
  owner = nullptr;
  lastState_.reset();
  stateChanged.emit();
}

void ReaderNowPlayingController::update(ReaderNowPlayingPlayback& publisher, bool force) {
  if (owner != &publisher) return;
  ReaderNowPlayingState state = publisher.nowPlayingState();
  if (!force && lastState_ == state) return;
  lastState_ = std::move(state);
  stateChanged.emit();
}

} // namespace readaloud
