#pragma once
// The process's one now-playing slot. It works for the speech controller that
// started reading last: a new claim stops the previous owner, so two sessions
// never speak at once. Main thread only.
#include "readaloud/nowplaying/ReaderNowPlaying.h"

#include <sigc++/signal.h>

#include <cstdint>
#include <optional>

namespace readaloud {

class ReaderNowPlayingController {
public:
  static ReaderNowPlayingController& shared();

  // Makes the owner current; a different previous owner gets the stop command first.
  void claim(ReaderNowPlayingPlayback& owner);
  // Gives the slot up only when the owner holds it.
  void release(ReaderNowPlayingPlayback& owner);
  bool hasOwner() const { return owner != nullptr; }
  bool isOwnedBy(const ReaderNowPlayingPlayback& playback) const { return owner == &playback; }
  // Publishes the owner's state; other callers are ignored.
  void update(ReaderNowPlayingPlayback& owner, bool force);

  // The state last published for the current ownership, if any.
  const std::optional<ReaderNowPlayingState>& lastState() const { return lastState_; }
  // Bumped by every claim and release; commands queued under an older one are dropped.
  std::uint64_t sessionID() const { return session; }

  // After a publication or a clearing.
  sigc::signal<void()> stateChanged;

private:
  ReaderNowPlayingController() = default;

  ReaderNowPlayingPlayback* owner = nullptr;
  std::optional<ReaderNowPlayingState> lastState_;
  std::uint64_t session = 0;
};

} // namespace readaloud
