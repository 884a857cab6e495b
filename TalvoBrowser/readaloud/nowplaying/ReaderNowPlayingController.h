#pragma once
// The process's one now-playing slot. It works for the speech controller that
// started reading last: a new claim stops the previous owner, so two sessions
// never speak at once. It keeps what desktop media controls show (through the
// MPRIS service it starts at the first claim) and hands their commands back to
// the owner. Main thread only.
#include "readaloud/nowplaying/ReaderNowPlaying.h"

#include <sigc++/signal.h>

typedef struct _GstDevice GstDevice;

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace readaloud {

class AudioDeviceRemovalMonitor;
class MprisNowPlayingService;

enum class ReaderNowPlayingStatus { stopped, paused, playing };

class ReaderNowPlayingController {
public:
  // Word-by-word progress is published at most this often.
  static constexpr double progressIntervalSeconds = 5.0;
  // A forced publication whose elapsed time moves further than this from the
  // running clock is a jump that listeners are told about.
  static constexpr double seekToleranceSeconds = 1.0;

  static ReaderNowPlayingController& shared();
  ~ReaderNowPlayingController();

  // Makes the owner current; a different previous owner gets the stop command first.
  void claim(ReaderNowPlayingPlayback& owner);
  // Gives the slot up only when the owner holds it.
  void release(ReaderNowPlayingPlayback& owner);
  bool hasOwner() const { return owner != nullptr; }
  bool isOwnedBy(const ReaderNowPlayingPlayback& playback) const { return owner == &playback; }
  // Publishes the owner's state; other callers are ignored. Unforced calls
  // (reading progress) go through at most once per progress interval.
  void update(ReaderNowPlayingPlayback& owner, bool force);

  // The state last published for the current ownership, if any.
  const std::optional<ReaderNowPlayingState>& lastState() const { return lastState_; }
  ReaderNowPlayingStatus status() const { return status_; }
  // Seconds into the chapter now: the last elapsed time moved on at the rate while playing.
  double position() const;
  // The drawn cover of the current publication; none for a private session.
  const std::optional<std::filesystem::path>& artworkFile() const { return artworkFile_; }
  // The name the MPRIS service holds on the session bus; empty before the
  // first claim, without a session bus, or until the bus has given one.
  std::string mprisBusName() const;
  // Bumped by every claim and release; commands queued under an older one are dropped.
  std::uint64_t sessionID() const { return session; }

  // Hands a command to the owner on a later main-loop turn, unless the owner
  // or the session changed in between.
  void queueCommand(const ReaderNowPlayingCommand& command);
  // The sound output in use went away: reading pauses and stays paused.
  void audioOutputRemoved();
  // A sound device went away; it pauses reading only when read-aloud plays through it.
  void audioDeviceRemoved(GstDevice* device);

  // Monotonic seconds; tests move it by hand.
  void setClock(std::function<double()> clock);
  // Where covers are drawn; empty for the cache folder.
  void setArtworkFolder(std::filesystem::path folder);

  // After a publication or a clearing.
  sigc::signal<void()> stateChanged;
  // The playback status was set (every update, also throttled ones).
  sigc::signal<void()> statusChanged;
  // A forced publication moved the position; the new elapsed seconds.
  sigc::signal<void(double)> seeked;

private:
  ReaderNowPlayingController();

  void clear();
  void refreshArtwork(const ReaderNowPlayingState& state);
  void removeArtwork();
  void startService();

  ReaderNowPlayingPlayback* owner = nullptr;
  std::optional<ReaderNowPlayingState> lastState_;
  ReaderNowPlayingStatus status_ = ReaderNowPlayingStatus::stopped;
  double lastUpdateTime = 0;
  std::optional<std::filesystem::path> artworkFile_;
  std::filesystem::path artworkFolder;
  std::function<double()> clock;
  std::uint64_t session = 0;
  bool serviceTried = false;
  std::unique_ptr<MprisNowPlayingService> service;
  std::unique_ptr<AudioDeviceRemovalMonitor> deviceMonitor;
};

} // namespace readaloud
